#pragma once

#include <juce_core/juce_core.h>

/** File and text safety for small settings files that may be damaged or hostile. */
namespace instruments::fileio
{
/** Reads the whole file into text when it is a file of at most maxBytes bytes, even if it
    grows while being read, decoded as safeparse::decodeText does. */
bool readSmallTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text);

/** Replaces the file's content with the bytes through a verified temporary file in the
    same folder, so a crash or a full disk never leaves a damaged file and a failure keeps
    the old one. */
bool replaceFileContent (const juce::File& file, const juce::MemoryBlock& content);
} // namespace instruments::fileio
