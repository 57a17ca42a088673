#pragma once

#include <juce_graphics/juce_graphics.h>

namespace instruments::ui
{
enum class Face
{
    sans, // every text
    serif // titles
};

/** The one font function of the window and its controller setup. The typefaces are compiled into
    the plug-in, so every machine draws the same letters: Liberation Sans, regular and bold, and
    Charis SIL for titles (plain only). A height asks for letters as large as the window's designed
    faces, Helvetica Neue and Georgia, draw at that height. */
juce::Font font (float height, bool bold, Face face = Face::sans);
} // namespace instruments::ui
