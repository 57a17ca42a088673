// The strum plate: brushing plucks strings; the display shows chord, level and the last string.
#include "editor/StrumPlate.h"

#include "editor/Palette.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace starlyre::ui
{
namespace
{
constexpr float visibleFlash = 0.02f;
const juce::Colour faceTop { 0xff664832 };
const juce::Colour displayWindow { 0xff30241d };
const juce::Colour stringBed { 0xff30251e };
const juce::Colour wireShadow { 0xff17120e };
} // namespace

bool StringGeometry::contains (juce::Point<float> p) const noexcept
{
    return p.x >= sideInset && p.x < width - sideInset && p.y >= top && p.y < bottom();
}

int StringGeometry::stringAt (float x) const noexcept
{
    if (areaWidth() <= 0.0f)
        return 0;
    const float position = std::floor ((x - sideInset) / areaWidth() * (float) stringCount);
    return (int) juce::jlimit (0.0f, (float) (stringCount - 1), position);
}

float brush::velocityFor (float pixelsPerMs) noexcept
{
    return juce::jmin (slowestVelocity + velocityPerPixelPerMs * pixelsPerMs, fastestVelocity);
}

//==============================================================================
StrumPlate::StrumPlate (StarlyreProcessor& p) : processor (p) {}

StrumPlate::~StrumPlate() = default;

StringGeometry StrumPlate::geometry() const noexcept { return { (float) getWidth(), (float) getHeight() }; }

void StrumPlate::pluck (int string, float velocity)
{
    processor.requestStrum (string, velocity);
    highlightString = string;
    flash = 1.0f;
    repaint();
}

void StrumPlate::mouseDown (const juce::MouseEvent& e)
{
    const auto strings = geometry();
    if (! strings.contains (e.position))
        return;

    dragging = true;
    lastString = strings.stringAt (e.position.x);
    lastX = e.position.x;
    lastTime = clock();
    pluck (lastString, brush::pressVelocity);
}

void StrumPlate::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const float x = e.position.x;
    const int string = geometry().stringAt (x);
    const double now = clock();
    const double speed = std::abs (x - lastX) / juce::jmax (now - lastTime, 1.0);
    const float velocity = brush::velocityFor ((float) speed);

    // Every string between the last one and this one is plucked, however fast the brush.
    if (string != lastString)
    {
        const int step = string > lastString ? 1 : -1;
        for (int j = lastString + step; j != string + step; j += step)
            pluck (j, velocity);
        lastString = string;
    }

    lastX = x;
    lastTime = now;
}

void StrumPlate::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    lastString = -1;
}

//==============================================================================
void StrumPlate::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (palette::dark.darker (0.16f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);

    g.setGradientFill (juce::ColourGradient (faceTop, 0.0f, 0.0f, palette::dark.darker (0.17f), w, h, false));
    g.fillRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, 8.0f);

    g.setColour (palette::brass.withAlpha (0.28f));
    g.drawRoundedRectangle (8.0f, 8.0f, w - 16.0f, h - 16.0f, 5.0f, 0.8f);

    paintDisplay (g, w, h);
    paintStrings (g, w, h);

    g.setColour (palette::brass);
    g.setFont (font (10.5f, true));
    g.drawText ("BRUSH THE STRINGS", juce::Rectangle<float> (18.0f, h - 39.0f, w - 36.0f, 17.0f), juce::Justification::centred, true);

    g.setColour (palette::brass.withAlpha (0.64f));
    g.setFont (font (8.0f, false));
    g.drawText ("F O U R   O C T A V E S", juce::Rectangle<float> (18.0f, h - 22.0f, w - 36.0f, 13.0f), juce::Justification::centred, true);
}

void StrumPlate::paintDisplay (juce::Graphics& g, float w, float) const
{
    g.setColour (displayWindow);
    g.fillRoundedRectangle (18.0f, 18.0f, w - 36.0f, 95.0f, 5.0f);

    g.setColour (palette::brass.withAlpha (0.85f));
    g.setFont (font (8.5f, true));
    g.drawText ("STARLYRE", juce::Rectangle<float> (32.0f, 28.0f, w - 110.0f, 15.0f), juce::Justification::centredLeft, true);

    // A released chord stays shown until the next reset, so the lamp follows what is shown.
    g.setColour (processor.activeRoot.load() >= 0 ? palette::brass : palette::brass.withAlpha (0.25f));
    g.fillEllipse (w - 42.0f, 33.0f, 4.0f, 4.0f);

    const auto chordName = processor.getChordDescription();
    g.setColour (palette::cream);
    g.setFont (font (35.0f, false));
    g.drawFittedText (chordName, juce::Rectangle<float> (31.0f, 49.0f, w - 62.0f, 45.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.63f);

    g.setColour (palette::brass.withAlpha (0.13f));
    g.fillRoundedRectangle (32.0f, 103.0f, w - 64.0f, 2.0f, 1.0f);
    g.setColour (palette::brass.withAlpha (0.85f));
    g.fillRoundedRectangle (32.0f, 103.0f, meterLevel * (w - 64.0f), 2.0f, 1.0f);

    g.setColour (palette::brass);
    g.setFont (font (8.5f, true));
    g.drawText ("LOW", juce::Rectangle<float> (21.0f, 130.0f, 70.0f, 16.0f), juce::Justification::centredLeft, true);
    g.drawText ("HIGH", juce::Rectangle<float> (w - 91.0f, 130.0f, 70.0f, 16.0f), juce::Justification::centredRight, true);
}

void StrumPlate::paintStrings (juce::Graphics& g, float w, float h) const
{
    const StringGeometry strings { w, h };
    const float p = strings.pitch();
    const float bottom = strings.bottom();

    g.setColour (stringBed);
    g.fillRoundedRectangle (18.0f, 155.0f, juce::jmax (0.0f, w - 36.0f), juce::jmax (0.0f, h - 216.0f), 4.0f);

    for (int i = 0; i < StringGeometry::stringCount; ++i)
    {
        const float cx = strings.centre (i);
        const bool glowing = i == highlightString && flash > visibleFlash;

        if (glowing)
        {
            g.setColour (palette::brass.withAlpha (flash * 0.2f));
            g.fillRoundedRectangle (cx - 0.47f * p, 160.0f, 0.94f * p, h - 226.0f, 4.0f);
        }

        for (const float offset : { -3.3f, 0.0f, 3.3f })
        {
            const bool middle = offset == 0.0f;
            g.setColour (wireShadow.withAlpha (0.9f));
            g.drawLine (cx + offset + 1.0f, 162.0f, cx + offset + 1.0f, bottom, 1.5f);

            g.setColour (glowing ? palette::brass.interpolatedWith (palette::cream, flash * 0.75f)
                                 : palette::brass.withAlpha (middle ? 0.91f : 0.48f));
            g.drawLine (cx + offset, 160.0f, cx + offset, bottom - 2.0f, middle ? 1.6f : 0.9f);
        }

        if (i % 3 == 0)
        {
            g.setColour (palette::brass.withAlpha (0.65f));
            g.fillEllipse (cx - 1.5f, bottom + 13.0f, 3.0f, 3.0f);
        }
    }
}
} // namespace starlyre::ui
