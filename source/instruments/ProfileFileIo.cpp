#include "instruments/ProfileFileIo.h"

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

    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return true;
}

bool isSafeToParseAsJson (const juce::String& text, int maxDepth)
{
    constexpr int maxDigitRun = 18; // every run this long fits a 64-bit accumulator
    int depth = 0;
    int digitRun = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;

            continue;
        }

        if (c >= '0' && c <= '9')
        {
            if (++digitRun > maxDigitRun)
                return false;

            continue;
        }

        digitRun = 0;

        // The parser reads whatever follows a minus sign as a digit, so "-/" would come back
        // as the number 1 instead of an error.
        if (c == '-' && ! juce::CharacterFunctions::isDigit (*(p + 1).findEndOfWhitespace()))
            return false;

        if (c == '"' || c == '\'')
            quote = c;
        else if ((c == '[' || c == '{') && ++depth > maxDepth)
            return false;
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }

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
