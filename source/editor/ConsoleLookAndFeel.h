#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace starlyre::ui
{
/** Draws the standard widgets of the window (and of the controller setup opened inside it) in
    the paper-and-brass palette. Every colour comes from its colour table, which it fills once
    from the palette. */
class ConsoleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The palette's colours under IDs of their own, for the recipes here and for whatever else
        takes the window's colours (the controller setup's theme). */
    enum PaletteColourIds
    {
        backgroundColourId = 0x5374c000,
        surfaceColourId,
        textColourId,
        mutedTextColourId,
        outlineColourId,
        darkColourId,
        accentColourId,
        brassColourId,
        creamColourId
    };

    ConsoleLookAndFeel();
    ~ConsoleLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;

    /** How far the focus ring stands outside the focused widget, in the widget's pixels. */
    static constexpr int focusRingGap = 3;
    /** The ring around a focused widget, drawn into an area focusRingGap larger on every side;
        round widgets (chord buttons, knobs) get a round ring. */
    static void drawFocusRing (juce::Graphics&, juce::Rectangle<float> area, bool round);
    static bool hasRoundFocusRing (const juce::Component&);
};
} // namespace starlyre::ui
