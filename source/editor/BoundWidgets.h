#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace starlyre::ui
{
/** The design surface: a plain component that paints through a callback. */
class Canvas : public juce::Component
{
public:
    ~Canvas() override;
    void paint (juce::Graphics&) override;

    std::function<void (juce::Graphics&)> onPaint;
};

/** A menu bound to a choice-like parameter; item i stands for the value i + indexOffset. */
class ParameterMenu : public juce::ComboBox
{
public:
    ParameterMenu (juce::AudioProcessorValueTreeState& state, const char* parameterId, const juce::StringArray& items,
                   float indexOffset);
    ~ParameterMenu() override;

private:
    std::unique_ptr<juce::ParameterAttachment> attachment;
};

/** A lamp switch bound to a boolean parameter. */
class ParameterSwitch : public juce::ToggleButton
{
public:
    ParameterSwitch (juce::AudioProcessorValueTreeState& state, const char* parameterId, const juce::String& label);
    ~ParameterSwitch() override;

private:
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment;
};
} // namespace starlyre::ui
