#pragma once

#include <juce_graphics/juce_graphics.h>

namespace instruments::ui
{
/** The six colours the controller setup draws with; the host window passes its own. */
struct ControllerTheme
{
    juce::Colour background;
    juce::Colour surface;
    juce::Colour text;
    juce::Colour mutedText;
    juce::Colour outline;
    juce::Colour accent;
};
} // namespace instruments::ui
