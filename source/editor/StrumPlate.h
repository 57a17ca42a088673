#pragma once

#include "engine/Chords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class StarlyreProcessor;

namespace starlyre::ui
{
/** Where the thirteen strings lie on a plate of a given size (plate-local pixels). */
struct StringGeometry
{
    static constexpr int stringCount = starlyre::stringCount;
    static constexpr float sideInset = 21.0f;
    static constexpr float top = 160.0f;
    static constexpr float bottomMargin = 66.0f;

    float width;
    float height;

    float areaWidth() const noexcept { return width - 2.0f * sideInset; }
    float bottom() const noexcept { return height - bottomMargin; }
    float pitch() const noexcept { return areaWidth() / (float) stringCount; }
    float centre (int string) const noexcept { return sideInset + ((float) string + 0.5f) * pitch(); }
    bool contains (juce::Point<float> p) const noexcept;

    /** The string under x; left of the strings is string 0, right of them string 12. */
    int stringAt (float x) const noexcept;

    /** The display window above the strings: chord name, lamp and level meter. */
    juce::Rectangle<float> display() const noexcept { return { 18.0f, 18.0f, width - 36.0f, 95.0f }; }
    /** The level meter's track along the foot of the display. */
    juce::Rectangle<float> meter() const noexcept { return { 32.0f, 103.0f, width - 64.0f, 2.0f }; }
    /** Where one string and its glow are drawn: its share of the width, from the top of the
        strings to their bottom. */
    juce::Rectangle<float> column (int string) const noexcept
    {
        return { centre (string) - 0.5f * pitch(), top, pitch(), bottom() - top };
    }
};

/** How hard a brush plucks: a press plucks at pressVelocity; a drag from slowest to fastest. */
namespace brush
{
constexpr float pressVelocity = 0.8f;
constexpr float slowestVelocity = 0.62f;
constexpr float velocityPerPixelPerMs = 0.14f;
constexpr float fastestVelocity = 0.98f;

float velocityFor (float pixelsPerMs) noexcept;
} // namespace brush

/** Thirteen brass strings under a small display. Brushing across them plucks every string
    crossed, in order, at a velocity taken from the speed of the brush. */
class StrumPlate : public juce::Component, public juce::SettableTooltipClient
{
public:
    using Clock = double (*)();

    explicit StrumPlate (StarlyreProcessor& processor);
    ~StrumPlate() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** What no tick changes: wood, frame, display window, lettering and the bare string bed.
        The window keeps it in its cached background; the plate itself paints the rest. */
    void paintStatic (juce::Graphics&) const;
    /** What the poll changes: the chord shown, the lamp, the meter's bar and the strings. */
    void paint (juce::Graphics&) override;

    /** One 24 Hz poll: follows the processor's level, last string and chord, and repaints only
        the parts whose drawn state changed. */
    void poll();

    // Without a mouse: the arrow keys brush to the next string and pluck it, Enter (or the
    // accessibility press action, which Space invokes) plucks the key's string again.
    bool keyPressed (const juce::KeyPress&) override;
    void pluckKeyString();
    int getKeyString() const noexcept { return keyString; }

    /** The note a string is tuned to now, as a screen reader names it ("G3"). */
    juce::String noteName (int string) const;

    /** A group of thirteen strings, each a button a screen reader can press. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void resized() override;

    /** Milliseconds for brush speed; the framework's high-resolution counter unless a test sets it. */
    Clock clock = &juce::Time::getMillisecondCounterHiRes;

    /** What the display and strings show, as the plate's own plucks and the poll leave it. */
    struct Display
    {
        int seenString = -1;      // the last string the processor reported
        int highlightString = -1; // the string glowing
        float flash = 0.0f;       // its glow, fading each tick
        float meterLevel = 0.0f;  // the level meter's bar, 0 to 1
    };
    const Display& display() const noexcept { return shown; }

private:
    class StringTarget;

    StringGeometry geometry() const noexcept;
    void pluck (int string, float velocity);
    void addStringTargets();
    void highlight (int string);
    void followLevel();
    void followStrings();
    void followChord();
    void repaintArea (juce::Rectangle<float>);
    void paintDisplayStatic (juce::Graphics&, float w) const;
    void paintString (juce::Graphics&, const StringGeometry&, int string) const;

    StarlyreProcessor& processor;
    bool dragging = false;
    int lastString = -1;
    float lastX = 0.0f;
    double lastTime = 0.0;
    int shownRoot = -1;    // the chord the display shows, as last polled
    int shownQuality = 0;
    int keyString = 0;
    Display shown;
    std::array<std::unique_ptr<StringTarget>, StringGeometry::stringCount> stringTargets;
};
} // namespace starlyre::ui
