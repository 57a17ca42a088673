// The lettering's typefaces, read once from the font files compiled into the plug-in.
#include "instruments/ui/Lettering.h"

#include "StarlyreFonts.h"

#include <cstring>

namespace instruments::ui
{
namespace
{
// The window was designed in Helvetica Neue and Georgia, and a font's height is its line height
// (ascent plus descent). These are theirs per em, so that a height asks for letters of their size:
// Helvetica Neue 0.952 + 0.213, Georgia 0.917 + 0.219.
constexpr float designedSansLineHeight = 1.165f;
constexpr float designedSerifLineHeight = 1.136f;

/** Ascent plus descent per em, from a TrueType file's head and hhea tables (1 when unreadable). */
float lineHeightPerEm (const char* data, int size)
{
    const auto bytes = reinterpret_cast<const unsigned char*> (data);
    const auto u16 = [bytes] (int at) { return (int) bytes[at] << 8 | (int) bytes[at + 1]; };
    const auto s16 = [&u16] (int at) { return (int) (short) u16 (at); };
    const auto u32 = [&u16] (int at) { return u16 (at) << 16 | u16 (at + 2); };

    int unitsPerEm = 0, ascender = 0, descender = 0;
    const int tables = size >= 12 ? u16 (4) : 0;
    for (int i = 0; i < tables && 12 + 16 * i + 16 <= size; ++i)
    {
        const int record = 12 + 16 * i;
        const int offset = u32 (record + 8);
        if (std::memcmp (bytes + record, "head", 4) == 0 && offset + 20 <= size)
            unitsPerEm = u16 (offset + 18);
        if (std::memcmp (bytes + record, "hhea", 4) == 0 && offset + 8 <= size)
        {
            ascender = s16 (offset + 4);
            descender = s16 (offset + 6);
        }
    }
    return unitsPerEm > 0 && ascender > descender ? (float) (ascender - descender) / (float) unitsPerEm : 1.0f;
}

/** An embedded typeface and how much taller than the designed face's its line is, per em. */
struct Embedded
{
    juce::Typeface::Ptr typeface;
    float heightScale;
};

Embedded load (const char* data, int size, float designedLineHeight)
{
    return { juce::Typeface::createSystemTypefaceFor (data, (size_t) size),
             lineHeightPerEm (data, size) / designedLineHeight };
}

/** The three faces, read on first use and kept: every repaint asks for them. They go with the
    framework's other shared objects when it shuts down, not later with the program's statics,
    so no typeface or glyph outlives the framework. */
class EmbeddedFaces : private juce::DeletedAtShutdown
{
public:
    ~EmbeddedFaces() override { clearSingletonInstance(); }

    const Embedded& get (Face face, bool bold) const noexcept
    {
        if (face == Face::serif)
            return serif;
        return bold ? sansBold : sans;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (EmbeddedFaces)

private:
    const Embedded sans = load (StarlyreFonts::LiberationSansRegular_ttf, StarlyreFonts::LiberationSansRegular_ttfSize,
                                designedSansLineHeight);
    const Embedded sansBold = load (StarlyreFonts::LiberationSansBold_ttf, StarlyreFonts::LiberationSansBold_ttfSize,
                                    designedSansLineHeight);
    const Embedded serif = load (StarlyreFonts::CharisSILRegular_ttf, StarlyreFonts::CharisSILRegular_ttfSize,
                                 designedSerifLineHeight);
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedFaces)

const Embedded& embedded (Face face, bool bold) { return EmbeddedFaces::getInstance()->get (face, bold); }
} // namespace

juce::Font font (float height, bool bold, Face face)
{
    const auto& chosen = embedded (face, bold);
    return juce::Font (chosen.typeface).withHeight (height * chosen.heightScale);
}
} // namespace instruments::ui
