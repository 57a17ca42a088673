// The sound knobs and their value texts.
#include "editor/MacroKnob.h"

#include "editor/Palette.h"

#include <cmath>

namespace starlyre::ui
{
namespace
{
constexpr int labelHeight = 29;
constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;
} // namespace

namespace knobText
{
juce::String fromValue (const juce::String& parameterId, double value)
{
    if (parameterId == "sustain")
        return value < 1.0 ? juce::String (juce::roundToInt (value * 1000.0)) + " ms" : juce::String (value, 2) + " s";
    if (parameterId == "volume")
        return juce::String (value, 1) + " dB";
    return juce::String (juce::roundToInt (value * 100.0)) + "%";
}

double toValue (const juce::String& parameterId, const juce::String& text)
{
    double number = text.getDoubleValue();
    // Typed text is outside input: something that is not a finite number reads as nothing typed.
    if (! std::isfinite (number))
        number = 0.0;

    if (parameterId == "sustain")
        return text.containsIgnoreCase ("ms") ? number / 1000.0 : number;
    if (parameterId == "volume")
        return number;
    return number / 100.0;
}
} // namespace knobText

MacroKnob::MacroKnob (juce::AudioProcessorValueTreeState& state, const char* id, const juce::String& labelText,
                      const char* tooltip, int number)
    : label (labelText), parameterId (id), knobNumber (number)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRotaryParameters (startAngle, endAngle, true);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 86, 17);
    slider.setName ("K" + juce::String (knobNumber) + " " + label);
    slider.setTooltip (juce::String (tooltip) + " Double-click to reset.");
    slider.setScrollWheelEnabled (false);
    // Reached by Tab, turned by the arrow keys; a screen reader says "Tone", not "TONE".
    slider.setTitle (label.substring (0, 1) + label.substring (1).toLowerCase());
    slider.setWantsKeyboardFocus (true);
    slider.setMouseClickGrabsKeyboardFocus (false);
    slider.setHasFocusOutline (true);
    addAndMakeVisible (slider);

    // The attachment takes the range from the parameter and makes a double-click reset it.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
    slider.textFromValueFunction = [id = parameterId] (double value) { return knobText::fromValue (id, value); };
    slider.valueFromTextFunction = [id = parameterId] (const juce::String& text) { return knobText::toValue (id, text); };
    slider.updateText();
}

MacroKnob::~MacroKnob() = default;

void MacroKnob::resized()
{
    slider.setBounds (0, labelHeight, getWidth(), juce::jmax (0, getHeight() - labelHeight));
}

void MacroKnob::paint (juce::Graphics& g)
{
    g.setColour (palette::mutedText);
    g.setFont (font (8.5f, true));
    g.drawText ("K" + juce::String (knobNumber), 0, 0, getWidth(), 12, juce::Justification::centred, true);

    g.setColour (palette::text);
    g.setFont (font (10.5f, true));
    g.drawText (label, 0, 13, getWidth(), 15, juce::Justification::centred, true);
}
} // namespace starlyre::ui
