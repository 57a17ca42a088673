// Fonts by name, with the framework's default standing in for a missing typeface.
#include "instruments/ui/SystemFont.h"

namespace instruments::ui
{
namespace
{
bool isInstalled (const juce::String& typeface)
{
    // The installed families do not change while the instrument runs; ask once.
    static const juce::StringArray installed = juce::Font::findAllTypefaceNames();
    return installed.contains (typeface, true);
}
} // namespace

juce::Font systemFont (const juce::String& typeface, FontFamily family, float height, bool bold)
{
    const auto fallback = family == FontFamily::serif ? juce::Font::getDefaultSerifFontName()
                                                      : juce::Font::getDefaultSansSerifFontName();
    return juce::Font (isInstalled (typeface) ? typeface : fallback, height,
                       bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace instruments::ui
