// The editor's fonts.
#include "editor/Palette.h"

#include "instruments/ui/SystemFont.h"

namespace starlyre::ui
{
// Builds the editor's fonts through the shared system-font lookup: a named sans-serif face at any
// size and weight, and a never-bold named serif face for titles.
juce::Font font (float size, bool bold)
{
    return instruments::ui::systemFont ("Helvetica Neue", instruments::ui::FontFamily::sansSerif, size, bold);
}

juce::Font titleFont (float size)
{
    return instruments::ui::systemFont ("Georgia", instruments::ui::FontFamily::serif, size, false);
}
} // namespace starlyre::ui
