#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace starlyre
{
/** The XML document of a host's state blob in the framework's wrapped form (a tag, the text's
    length, then the text), or null when the blob is not one. Any bytes are safe to pass. The
    document comes back with only what keepWhatSavesBack keeps. */
std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, int size);

/** Keeps what a value tree can hold and a later save can write back: a hand-edited or damaged
    document may carry text between the elements, or names that the framework's XML reader
    takes but its writer cannot write again. The framework would complain about both. */
void keepWhatSavesBack (juce::XmlElement& xml);
} // namespace starlyre
