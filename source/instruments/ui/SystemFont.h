#pragma once

#include <juce_graphics/juce_graphics.h>

namespace instruments::ui
{
enum class FontFamily
{
    sansSerif,
    serif
};

/** The one place that builds a font from a typeface name, for the instrument's window and its
    controller setup alike: moving to the framework's newer font options changes only this.
    A typeface the system lacks becomes the framework's default of the same family with the same
    height and style (the bare fallback would drop the bold weight). */
juce::Font systemFont (const juce::String& typeface, FontFamily family, float height, bool bold);
} // namespace instruments::ui
