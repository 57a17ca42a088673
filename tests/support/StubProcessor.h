#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace test_support
{
/** A processor with stereo out and MIDI in, and everything a test does not look at filled in:
    no editor, one program, no state. Tests derive from it to watch or stand in for a processor. */
class StubProcessor : public juce::AudioProcessor
{
public:
    StubProcessor() : juce::AudioProcessor (BusesProperties().withOutput ("Stereo", juce::AudioChannelSet::stereo(), true)) {}

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "Stub"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace test_support
