#pragma once

#include "instruments/ui/Lettering.h"

#include <juce_graphics/juce_graphics.h>

/** The editor's warm paper-and-brass palette; its lettering is the controller setup's. */
namespace starlyre::ui
{
namespace palette
{
inline const juce::Colour background { 0xffeee5d4 };
inline const juce::Colour surface { 0xfff8f0e2 };
inline const juce::Colour text { 0xff513c2e };
inline const juce::Colour mutedText { 0xff927d65 };
inline const juce::Colour outline { 0xffd4c5ac };
inline const juce::Colour dark { 0xff4b3327 };
inline const juce::Colour accent { 0xffb85c32 };
inline const juce::Colour brass { 0xffd7ad70 };
inline const juce::Colour cream { 0xfffff5df };
inline const juce::Colour none { 0x00000000 };
} // namespace palette

using instruments::ui::font;
} // namespace starlyre::ui
