#include "instruments/ProfileFileIo.h"
#include "instruments/SafeParsing.h"

namespace instruments::fileio
{
bool readSmallTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    // One byte more than allowed tells a file that grew since its size was checked.
    juce::MemoryBlock data;

    if (in.readIntoMemoryBlock (data, maxBytes + 1) > (size_t) maxBytes || in.getStatus().failed())
        return false;

    text = safeparse::decodeText (data.getData(), data.getSize());
    return true;
}

bool replaceFileContent (const juce::File& file, const juce::MemoryBlock& content)
{
    if (file.isDirectory())
        return false;

    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    const auto& temporaryFile = temporary.getFile();

    {
        juce::FileOutputStream out (temporaryFile);

        if (out.failedToOpen() || ! out.write (content.getData(), content.getSize()))
            return false;

        // flush() ignores a short write, so the status and the read-back below decide.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    juce::MemoryBlock written;

    if (! temporaryFile.loadFileAsData (written) || written != content)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace instruments::fileio
