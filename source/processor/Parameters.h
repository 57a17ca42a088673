#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace starlyre::parameters
{
constexpr int count = 20;

/** Every parameter ID in creation order; the processor's lookup tables use these indices. */
extern const std::array<const char*, count> ids;

/** The eight sound controls driven by the macro knobs and the editor's knobs, in slot order. */
extern const std::array<const char*, 8> macroIds;

/** Index of an ID in `ids`, or -1 when it is not one of the twenty. */
int indexOf (const char* id) noexcept;

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace starlyre::parameters
