#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace starlyre::ui
{
/** How a sound control reads in its knob's text box, and how typed text reads back. */
namespace knobText
{
juce::String fromValue (const juce::String& parameterId, double value);
double toValue (const juce::String& parameterId, const juce::String& text);
} // namespace knobText

/** A numbered, labelled rotary knob bound to one of the eight sound controls. */
class MacroKnob : public juce::Component
{
public:
    MacroKnob (juce::AudioProcessorValueTreeState& state, const char* parameterId, const juce::String& label,
               const char* tooltip, int knobNumber);
    ~MacroKnob() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::String label;
    juce::String parameterId;
    int knobNumber;
    juce::Slider slider;
    // Declared after the slider: it goes first, so no parameter callback reaches a dying slider.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};
} // namespace starlyre::ui
