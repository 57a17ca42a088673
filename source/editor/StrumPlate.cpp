// The strum plate: brushing plucks strings; the display shows chord, level and the last string.
#include "editor/StrumPlateStrings.h"

#include "editor/Palette.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace starlyre::ui
{
namespace
{
// Fixed colours for the face gradient, the display window, the string bed and the wire shadows.
const juce::Colour faceTop { 0xff664832 };
const juce::Colour displayWindow { 0xff30241d };
const juce::Colour stringBed { 0xff30251e };
const juce::Colour wireShadow { 0xff17120e };

// The level meter reads -54 dB and below as empty and 0 dB as full, and falls back by a fixed
// share per tick; below a quarter of a pixel it is at rest.
constexpr float meterFloorDb = -54.0f;
// With no louder peak, each tick keeps 91% of the bar. From full it drops below meterRestLevel
// after about 74 ticks, some three seconds at 24 Hz.
constexpr float meterFallPerTick = 0.91f;
constexpr float meterRestLevel = 1.0f / 1024.0f;

// A string's flash fades by a fixed share per tick and is gone once it can no longer be seen.
constexpr float flashFadePerTick = 0.86f;
// A fresh flash of 1 falls to 0.02 or below after 26 ticks, a little over a second at 24 Hz.
constexpr float visibleFlash = 0.02f;
} // namespace

bool StringGeometry::contains (juce::Point<float> p) const noexcept
{
    // Half-open on the right and at the bottom: a point exactly at width - sideInset or at
    // bottom() is outside.
    return p.x >= sideInset && p.x < width - sideInset && p.y >= top && p.y < bottom();
}

int StringGeometry::stringAt (float x) const noexcept
{
    // A plate no wider than both insets has no string area. Returning 0 also keeps the division
    // below from using a zero or negative width.
    if (areaWidth() <= 0.0f)
        return 0;
    // On a 300-wide plate, x = 100 lies 79/258 of the way across, about 0.31, so the index is
    // floor(0.31 * stringCount). The clamp turns x left of the strings into 0 and x right of them
    // into stringCount - 1.
    const float position = std::floor ((x - sideInset) / areaWidth() * (float) stringCount);
    return (int) juce::jlimit (0.0f, (float) (stringCount - 1), position);
}

float brush::velocityFor (float pixelsPerMs) noexcept
{
    // Velocity rises linearly with speed and is capped: 0 px/ms gives 0.62, 1 px/ms gives 0.76,
    // and from about 2.57 px/ms on it stays at 0.98.
    return juce::jmin (slowestVelocity + velocityPerPixelPerMs * pixelsPerMs, fastestVelocity);
}

//==============================================================================
StringGeometry StrumPlate::geometry() const noexcept { return { (float) getWidth(), (float) getHeight() }; }

void StrumPlate::pluck (int string, float velocity)
{
    // The glow is set here at once, without waiting for the poll to see activeString change.
    processor.requestStrum (string, velocity);
    highlight (string);
}

void StrumPlate::highlight (int string)
{
    // The glow leaves the string it was on.
    if (shown.highlightString >= 0 && shown.highlightString != string && shown.flash > visibleFlash)
        repaintArea (geometry().column (shown.highlightString));
    shown.highlightString = string;
    shown.flash = 1.0f;
    repaintArea (geometry().column (string));
}

void StrumPlate::mouseDown (const juce::MouseEvent& e)
{
    const auto strings = geometry();
    // Only a press on the strings starts a drag. A press elsewhere leaves dragging false, so the
    // drags that follow it are ignored.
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
    // Speed is in pixels per millisecond. The elapsed time is held to at least 1 ms, so two events
    // with the same time never divide by zero. Example: 30 px in 10 ms is 3 px/ms, which gives
    // velocity 0.98.
    const double speed = std::abs (x - lastX) / juce::jmax (now - lastTime, 1.0);
    const float velocity = brush::velocityFor ((float) speed);

    // Every string between the last one and this one is plucked, however fast the brush.
    if (string != lastString)
    {
        const int step = string > lastString ? 1 : -1;
        // From lastString 2 to string 5 this plucks 3, 4 and 5. From 5 back to 0 it plucks 4, 3,
        // 2, 1 and 0. The string already plucked is never plucked twice.
        for (int j = lastString + step; j != string + step; j += step)
            pluck (j, velocity);
        lastString = string;
    }

    // Updated on every drag, with or without a string change, so the speed is measured over the
    // latest motion only.
    lastX = x;
    lastTime = now;
}

void StrumPlate::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // -1 marks that no brush is in progress.
    lastString = -1;
}

//==============================================================================
void StrumPlate::poll()
{
    // Each follower repaints only its own area, and only when what it shows has changed.
    followLevel();
    followStrings();
    followChord();
}

void StrumPlate::repaintArea (juce::Rectangle<float> area)
{
    // One pixel more on every side for the antialiased edges.
    repaint (area.getSmallestIntegerContainer().expanded (1));
}

void StrumPlate::followLevel()
{
    const float peak = processor.outputPeak.load();
    // The peak is floored at 0.0001 (-80 dB), so log10 never sees zero. Example: a peak of 0.1 is
    // -20 dB, giving level (-20 + 54) / 54, about 0.63.
    const float db = 20.0f * std::log10 (juce::jmax (peak, 0.0001f));
    const float level = juce::jlimit (0.0f, 1.0f, (db - meterFloorDb) / -meterFloorDb);
    // A louder peak lifts the bar at once; a quieter one lets it fall only by meterFallPerTick.
    float next = juce::jmax (level, shown.meterLevel * meterFallPerTick);
    if (next < meterRestLevel)
        next = 0.0f;

    // An exact comparison is enough here. With silent output the bar settles at exactly 0 and
    // stops asking for repaints.
    if (next != shown.meterLevel)
    {
        shown.meterLevel = next;
        repaintArea (geometry().meter());
    }
}

void StrumPlate::followStrings()
{
    // Only a change of the reported string restarts the flash; mouse plucks restart it themselves.
    const int string = processor.activeString.load();
    // seenString moves only when the reported value changes, so a string that stays reported does
    // not retrigger each tick. An out-of-range value such as -1 is remembered without lighting
    // anything.
    if (string != shown.seenString)
    {
        if (string >= 0 && string < StringGeometry::stringCount)
            highlight (string);
        shown.seenString = string;
    }

    // A finished flash costs nothing per tick.
    if (shown.flash <= 0.0f)
        return;
    shown.flash *= flashFadePerTick;
    if (shown.flash <= visibleFlash)
        shown.flash = 0.0f; // at rest: drawn one last time without its glow
    if (shown.highlightString >= 0)
        repaintArea (geometry().column (shown.highlightString));
}

void StrumPlate::followChord()
{
    // Only the display region is repainted, and only when root or quality differs from the last
    // poll.
    const int root = processor.activeRoot.load();
    const int quality = processor.activeQuality.load();
    if (root != shownRoot || quality != shownQuality)
    {
        shownRoot = root;
        shownQuality = quality;
        repaintArea (geometry().display());
    }
}

//==============================================================================
void StrumPlate::paintStatic (juce::Graphics& g) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto strings = geometry();

    g.setColour (palette::dark.darker (0.16f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);

    g.setGradientFill (juce::ColourGradient (faceTop, 0.0f, 0.0f, palette::dark.darker (0.17f), w, h, false));
    g.fillRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, 8.0f);

    g.setColour (palette::brass.withAlpha (0.28f));
    g.drawRoundedRectangle (8.0f, 8.0f, w - 16.0f, h - 16.0f, 5.0f, 0.8f);

    paintDisplayStatic (g, w);

    g.setColour (stringBed);
    // The bed runs from y 155 to 61 pixels above the bottom edge. jmax keeps its size from going
    // negative on a small plate.
    g.fillRoundedRectangle (18.0f, 155.0f, juce::jmax (0.0f, w - 36.0f), juce::jmax (0.0f, h - 216.0f), 4.0f);

    g.setColour (palette::brass.withAlpha (0.65f));
    // A brass dot under every third string, starting at string 0.
    for (int i = 0; i < StringGeometry::stringCount; i += 3)
        g.fillEllipse (strings.centre (i) - 1.5f, strings.bottom() + 13.0f, 3.0f, 3.0f);

    g.setColour (palette::brass);
    g.setFont (font (10.5f, true));
    g.drawText ("BRUSH THE STRINGS", juce::Rectangle<float> (18.0f, h - 39.0f, w - 36.0f, 17.0f), juce::Justification::centred, true);

    g.setColour (palette::brass.withAlpha (0.64f));
    g.setFont (font (8.0f, false));
    g.drawText ("F O U R   O C T A V E S", juce::Rectangle<float> (18.0f, h - 22.0f, w - 36.0f, 13.0f), juce::Justification::centred, true);
}

void StrumPlate::paintDisplayStatic (juce::Graphics& g, float w) const
{
    // A height of 0 is enough here: display() and meter() depend only on the width.
    const StringGeometry strings { w, 0.0f };
    g.setColour (displayWindow);
    g.fillRoundedRectangle (strings.display(), 5.0f);

    g.setColour (palette::brass.withAlpha (0.85f));
    g.setFont (font (8.5f, true));
    g.drawText ("STARLYRE", juce::Rectangle<float> (32.0f, 28.0f, w - 110.0f, 15.0f), juce::Justification::centredLeft, true);

    g.setColour (palette::brass.withAlpha (0.13f));
    g.fillRoundedRectangle (strings.meter(), 1.0f);

    g.setColour (palette::brass);
    g.setFont (font (8.5f, true));
    g.drawText ("LOW", juce::Rectangle<float> (21.0f, 130.0f, 70.0f, 16.0f), juce::Justification::centredLeft, true);
    g.drawText ("HIGH", juce::Rectangle<float> (w - 91.0f, 130.0f, 70.0f, 16.0f), juce::Justification::centredRight, true);
}

void StrumPlate::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const auto strings = geometry();

    // A released chord stays shown until the next reset, so the lamp follows what is shown.
    g.setColour (processor.activeRoot.load() >= 0 ? palette::brass : palette::brass.withAlpha (0.25f));
    g.fillEllipse (w - 42.0f, 33.0f, 4.0f, 4.0f);

    g.setColour (palette::cream);
    g.setFont (font (35.0f, false));
    // One line of text, squeezed horizontally to as little as 0.63 of its width before it is cut
    // short.
    g.drawFittedText (processor.getChordDescription(), juce::Rectangle<float> (31.0f, 49.0f, w - 62.0f, 45.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.63f);

    const auto meter = strings.meter();
    g.setColour (palette::brass.withAlpha (0.85f));
    // The bar is the meter track cut to meterLevel of its width, measured from the left.
    g.fillRoundedRectangle (meter.withWidth (shown.meterLevel * meter.getWidth()), 1.0f);

    // Only the strings a repaint reaches are drawn: the poll repaints one string at a time.
    for (int i = 0; i < StringGeometry::stringCount; ++i)
        if (g.clipRegionIntersects (strings.column (i).getSmallestIntegerContainer().expanded (1)))
            paintString (g, strings, i);
}

void StrumPlate::paintString (juce::Graphics& g, const StringGeometry& strings, int i) const
{
    const float p = strings.pitch();
    const float bottom = strings.bottom();
    const float cx = strings.centre (i);
    // A string glows only while its flash is still visible; at rest it is drawn in its plain
    // colours.
    const bool glowing = i == shown.highlightString && shown.flash > visibleFlash;

    if (glowing)
    {
        g.setColour (palette::brass.withAlpha (shown.flash * 0.2f));
        g.fillRoundedRectangle (cx - 0.47f * p, StringGeometry::top, 0.94f * p, bottom - StringGeometry::top, 4.0f);
    }

    // Each string is three wires 3.3 pixels apart. Each wire has a shadow one pixel to its right,
    // and the middle wire is brighter and thicker.
    for (const float offset : { -3.3f, 0.0f, 3.3f })
    {
        const bool middle = offset == 0.0f;
        g.setColour (wireShadow.withAlpha (0.9f));
        g.drawLine (cx + offset + 1.0f, StringGeometry::top + 2.0f, cx + offset + 1.0f, bottom, 1.5f);

        // While the string glows, its wires blend from brass toward cream, by up to 75% when the
        // flash is fresh.
        g.setColour (glowing ? palette::brass.interpolatedWith (palette::cream, shown.flash * 0.75f)
                             : palette::brass.withAlpha (middle ? 0.91f : 0.48f));
        g.drawLine (cx + offset, StringGeometry::top, cx + offset, bottom - 2.0f, middle ? 1.6f : 0.9f);
    }
}
StrumPlate::StrumPlate (StarlyreProcessor& p) : processor (p) { addStringTargets(); }

StrumPlate::~StrumPlate() = default;

void StrumPlate::addStringTargets()
{
    for (int i = 0; i < StringGeometry::stringCount; ++i)
    {
        // One accessible target per string; resized lays each one over its own column.
        stringTargets[(size_t) i] = std::make_unique<StringTarget> (*this, i);
        addAndMakeVisible (*stringTargets[(size_t) i]);
    }
}

void StrumPlate::resized()
{
    const auto g = geometry();
    // Each target covers its string's column rounded to whole pixels, so a screen reader finds
    // each string where it is drawn.
    for (int i = 0; i < StringGeometry::stringCount; ++i)
        stringTargets[(size_t) i]->setBounds (g.column (i).toNearestInt());
}
} // namespace starlyre::ui
