/*
 * Formats errors for output files that cannot be written, and checks a target path before writing.
 * The check returns the first problem it finds, or an empty string when there is none.
 */
#include "OutputTarget.h"

namespace starlyre::render
{
juce::String cannotWrite (const juce::File& file, const juce::String& reason)
{
    return "cannot write '" + file.getFullPathName() + "': " + reason;
}

juce::String targetProblem (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    if (target.isDirectory())
        return "it is a folder";
    if (! folder.isDirectory())
        return "the folder '" + folder.getFullPathName() + "' does not exist";
    if (! folder.hasWriteAccess())
        return "the folder '" + folder.getFullPathName() + "' is not writable";
    // A target that does not exist yet passes this check; only an existing file without write
    // access fails.
    if (target.existsAsFile() && ! target.hasWriteAccess())
        return "the file is read-only";
    return {};
}
} // namespace starlyre::render
