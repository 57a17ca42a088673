#pragma once

#include "standalone/MidiOutSender.h"
#include "standalone/ShortMidiFifo.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>

namespace starlyre::standalone
{
/** MIDI arriving from input devices between two blocks. */
inline constexpr std::size_t inputFifoCapacity = 1024;

/** Bytes reserved for one block's MIDI, as the plug-in wrappers reserve, so the processor's notes
    never make the buffer grow on the audio thread. */
inline constexpr int blockMidiReserveBytes = 2048;

/** Plays the processor on the audio device for the standalone application. Unlike the framework's
    player it reserves its MIDI buffer, takes no lock on the audio thread, and leaves the MIDI
    output device to a sender thread that sends each note at its sample's time. The processor is
    changed only while this callback is not registered with the device manager. */
class StandalonePlayer : public juce::AudioIODeviceCallback,
                         public juce::MidiInputCallback
{
public:
    explicit StandalonePlayer (juce::AudioDeviceManager& devices) : deviceManager (devices) {}
    ~StandalonePlayer() override;

    void setProcessor (juce::AudioProcessor* processorToPlay);

    /** Prepares for blocks of at most blockSize samples; MIDI the processor sends goes to sink, or
        nowhere without one. outputLatency is in samples. */
    void prepare (double sampleRate, int blockSize, int outputLatency, MidiSink* sink);
    void release();

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    /** The device manager's MIDI output, written from the sender's thread. */
    struct DeviceSink : MidiSink
    {
        juce::MidiOutput* output = nullptr;
        void send (const std::uint8_t* bytes, int size) override { output->sendMessageNow (juce::MidiMessage (bytes, size)); }
    };

    void playChunk (float* const* outputs, int numOutputs, int offset, int numSamples, double startMs);
    void collectInput (int numSamples, double startMs);
    void queueOutput (double startMs);

    juce::AudioDeviceManager& deviceManager;
    juce::AudioProcessor* processor = nullptr;
    double sampleRate = 0.0;
    int maximumBlock = 0;
    double scheduleDelayMs = 0.0;
    bool prepared = false;

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer blockMidi;

    std::mutex inputWriters; // several input devices may call in at once; the audio thread never takes it
    ShortMidiFifo<inputFifoCapacity> input;
    std::unique_ptr<OutputFifo> output = std::make_unique<OutputFifo>();
    MidiOutSender sender { *output };
    DeviceSink deviceSink;
    bool sending = false;
};
} // namespace starlyre::standalone
