#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class StarlyreProcessor;

/** The instrument's window: a fixed 1120 x 780 design canvas scaled uniformly with the window. */
class StarlyreEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit StarlyreEditor (StarlyreProcessor& processor);
    ~StarlyreEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (juce::Component::FocusChangeType) override;
    void focusOfChildComponentChanged (juce::Component::FocusChangeType) override;

    class Impl;
    /** The widgets and display state; tests look inside through this. */
    Impl& getImpl() noexcept { return *impl; }

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StarlyreEditor)
};
