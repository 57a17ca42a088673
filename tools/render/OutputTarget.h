#pragma once

#include <juce_core/juce_core.h>

namespace starlyre::render
{
/** The one-line error for a file that cannot be written. */
juce::String cannotWrite (const juce::File& file, const juce::String& reason);

/** Why the target cannot take a new file, or an empty string when it can. */
juce::String targetProblem (const juce::File& target);
} // namespace starlyre::render
