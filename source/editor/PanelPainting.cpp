// The painted front panel behind the widgets: face, title, grille, cards and captions. All but the
// rhythm card's pulse lamp and tempo caption is painted once per size into the cached background.
#include "editor/EditorImpl.h"

#include "editor/Palette.h"
#include "processor/Version.h"

using namespace starlyre::ui;

namespace
{
const juce::Colour faceTop { 0xfff3ecde };
const juce::Colour faceBottom { 0xffe5d8bf };
constexpr float cardCorner = 10.0f;
constexpr float cardFillAlpha = 0.67f;
constexpr float pulseVisible = 0.1f;

using layout::Caption;

const Caption subtitle { "E L E C T R O N I C   A U T O H A R P", 9.0f, true, true, { 33, 84, 401, 17 } };

void drawCaption (juce::Graphics& g, const Caption& caption)
{
    g.setColour (caption.muted ? palette::mutedText : palette::text);
    g.setFont (font (caption.size, caption.bold));
    if (caption.lines > 1)
        g.drawFittedText (caption.text, caption.box, juce::Justification::centredLeft, caption.lines);
    else
        g.drawText (caption.text, caption.box.toFloat(), juce::Justification::centredLeft, true);
}

/** A translucent card with a hairline border on pixel centres. */
void drawCard (juce::Graphics& g, juce::Rectangle<float> card)
{
    g.setColour (palette::surface.withAlpha (cardFillAlpha));
    g.fillRoundedRectangle (card, cardCorner);
    g.setColour (palette::outline);
    g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, card.getWidth() - 1.0f, card.getHeight() - 1.0f,
                            cardCorner, 1.0f);
}

/** The release, small in the bottom bar's corner, where a player checks which one they run. */
void drawVersion (juce::Graphics& g)
{
    g.setColour (palette::mutedText);
    g.setFont (font (9.0f, true));
    g.drawText (juce::String ("VERSION ") + starlyre::version, layout::captionOver ({ layout::strumDownButton }).toFloat(),
                juce::Justification::centredRight, true);
}

void drawCaptions (juce::Graphics& g, const std::vector<Caption>& group)
{
    for (const auto& caption : group)
        drawCaption (g, caption);
}

void drawRule (juce::Graphics& g, float y, float left, float right)
{
    g.setColour (palette::outline);
    g.drawHorizontalLine ((int) y, left, right);
}

void drawLogo (juce::Graphics& g)
{
    g.setColour (palette::accent);
    g.fillEllipse (31, 31, 43, 43);
    g.setColour (faceTop); // covers most of the disc, leaving a crescent
    g.fillEllipse (44, 24, 39, 42);
    g.setColour (palette::brass.darker (0.14f));
    g.fillEllipse (76, 34, 4, 4);
}

void drawGrille (juce::Graphics& g)
{
    g.setColour (palette::dark.withAlpha (0.17f));
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 27; ++column)
            g.fillEllipse (447.0f + 7.0f * (float) column, 36.0f + 7.0f * (float) row, 1.7f, 1.7f);
}
} // namespace

void StarlyreEditor::Impl::paint (juce::Graphics& g)
{
    background.draw (g, layout::designWidth, layout::designHeight);

    g.setColour (pulseLampColour());
    g.fillEllipse (layout::pulseLamp.toFloat());
    // With host sync on, the disabled tempo control shows the tempo that applies once it is off.
    drawCaption (g, { syncSwitch.getToggleState() ? "MANUAL TEMPO / BPM" : "TEMPO / BPM", 10.0f, true, true,
                      layout::tempoCaption });
}

juce::Colour StarlyreEditor::Impl::pulseLampColour() const
{
    return stepPulse > pulseVisible ? palette::accent.withAlpha (stepPulse) : palette::outline;
}

void StarlyreEditor::Impl::paintBackground (juce::Graphics& g) const
{
    const float w = (float) layout::designWidth, h = (float) layout::designHeight;
    g.setGradientFill (juce::ColourGradient (faceTop, 0.0f, 0.0f, faceBottom, w, h, false));
    g.fillRect (0.0f, 0.0f, w, h);
    g.setColour (palette::outline);
    g.drawRoundedRectangle (10.5f, 10.5f, 1099.0f, 759.0f, 14.0f, 1.0f);

    drawLogo (g);
    g.setColour (palette::text);
    g.setFont (font (51.0f, false, instruments::ui::Face::serif));
    g.drawText ("Starlyre", juce::Rectangle<float> (95, 15, 310, 66), juce::Justification::centredLeft, true);
    drawCaption (g, subtitle);
    drawGrille (g);
    drawCaptions (g, layout::libraryCaptions);
    drawRule (g, 115.0f, 28.0f, 1092.0f);

    for (const auto& card : layout::cards())
    {
        drawCard (g, card.bounds.toFloat());
        drawCaptions (g, card.captions);
    }
    drawRule (g, (float) layout::knobRowsDivider(), 46.0f, 462.0f);
    drawVersion (g);

    // The strum plate's wood, frame and bare strings, where the plate sits and as it clips.
    juce::Graphics::ScopedSaveState plateState (g);
    g.reduceClipRegion (layout::strumPlate);
    g.setOrigin (layout::strumPlate.getPosition());
    strumPlate.paintStatic (g);
}
