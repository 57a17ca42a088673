#pragma once

#include "engine/Chords.h"
#include "engine/DspMath.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <thread>
#include <vector>

/** Reads the processor's audio-thread state that no public surface shows. */
struct ProcessorProbe
{
    static std::int64_t sampleClock (const StarlyreProcessor& p) { return p.sampleClock; }
    static double tempo (const StarlyreProcessor& p) { return p.tempo; }
    static bool chordSounding (const StarlyreProcessor& p) { return p.chordSounding; }
    static int heldNote (const StarlyreProcessor& p) { return p.heldNote; }
    static int heldChannel (const StarlyreProcessor& p) { return p.heldChannel; }
    static int chordRoot (const StarlyreProcessor& p) { return p.chordRoot; }
    static int chordQuality (const StarlyreProcessor& p) { return p.chordQuality; }
    static float chordVelocity (const StarlyreProcessor& p) { return p.chordVelocity; }
    static double nextRhythmTick (const StarlyreProcessor& p) { return p.nextRhythmTick; }
    static std::int64_t chordGateUntil (const StarlyreProcessor& p) { return p.chordGateUntil; }
    static int queued (const StarlyreProcessor& p) { return p.uiFifo.getNumReady(); }
    static int pressCounter (const StarlyreProcessor& p) { return p.pressCounter; }
    static const starlyre::SoundSettings& sound (const StarlyreProcessor& p) { return p.sound; }
    static void setPressCounter (StarlyreProcessor& p, int value) { p.pressCounter = value; }

    /** The UI events waiting for the audio thread, oldest first, left in the queue. */
    static std::vector<StarlyreProcessor::UiEvent> queuedEvents (const StarlyreProcessor& p)
    {
        std::vector<StarlyreProcessor::UiEvent> events;
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        p.uiFifo.prepareToRead (p.uiFifo.getNumReady(), start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            events.push_back (p.uiEvents[(size_t) (start1 + i)]);
        for (int i = 0; i < size2; ++i)
            events.push_back (p.uiEvents[(size_t) (start2 + i)]);
        return events;
    }
};

/** A host play head whose position the test sets. */
struct FakePlayHead : juce::AudioPlayHead
{
    std::optional<double> bpm;
    bool playing = false;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        info.setIsPlaying (playing);
        return info;
    }
};

/** A prepared processor with helpers to run blocks and send MIDI at sample positions. */
class Harness
{
public:
    explicit Harness (double rate = 48000.0, int maxBlock = 512) : sampleRate (rate), maximumBlock (maxBlock)
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (rate, maxBlock);
    }

    /** Runs one block of n samples with the given MIDI events (sample position, message). */
    juce::AudioBuffer<float>& block (int n, const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        for (const auto& [position, message] : events)
            midi.addEvent (message, position);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    /** Runs n samples in blocks of the given size, calling observe after each block. */
    void run (int n, int blockSize = 64, const std::function<void()>& observe = {})
    {
        for (int done = 0; done < n; done += blockSize)
        {
            block (std::min (blockSize, n - done));
            if (observe)
                observe();
        }
    }

    /** Runs one block with raw bytes at sample 0, as a host that fills the buffer itself may send them. */
    juce::AudioBuffer<float>& blockWithBytes (int n, const juce::uint8* bytes, int size)
    {
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        midi.addEvent (bytes, size, 0);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    void note (int channel, int key, float velocity = 0.8f)
    {
        block (1, { { 0, juce::MidiMessage::noteOn (channel, key, velocity) } });
    }

    void noteOff (int channel, int key) { block (1, { { 0, juce::MidiMessage::noteOff (channel, key) } }); }

    void controller (int channel, int number, int value)
    {
        block (1, { { 0, juce::MidiMessage::controllerEvent (channel, number, value) } });
    }

    /** Sets a parameter as a host would (no gesture). */
    void setParameter (const char* id, float value) { processor.set (id, value, false); }

    std::int64_t clock() const { return ProcessorProbe::sampleClock (processor); }

    double sampleRate;
    int maximumBlock;
    FakePlayHead playHead;
    StarlyreProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** True when every sample of the first two channels is finite and within the engine's soft-clip bound. */
inline bool isSoundOutput (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < std::min (2, buffer.getNumChannels()); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (const float x = buffer.getSample (channel, i); ! std::isfinite (x) || std::abs (x) > starlyre::dsp::softClipCeiling)
                return false;
    return true;
}

/** A host's audio thread: renders blocks on its own thread until destroyed, with the MIDI that
    fillMidi puts into each block, and checks that every block's output is sound. */
class RenderThread
{
public:
    using MidiFiller = std::function<void (juce::MidiBuffer&, std::mt19937&)>;

    RenderThread (StarlyreProcessor& p, int blockSize, MidiFiller fill, unsigned seed = 7)
        : processor (p), buffer (2, blockSize), fillMidi (std::move (fill)), random (seed), thread ([this] { run(); })
    {
    }

    ~RenderThread() { stop(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    int blocksPlayed() const { return blocks.load(); }

    /** Stops once at least count blocks have played; true when every block was sound. */
    bool stopAfter (int count)
    {
        while (blocks.load() < count)
            std::this_thread::yield();
        stop();
        return unsoundBlocks.load() == 0;
    }

private:
    void run()
    {
        juce::MidiBuffer midi;
        while (running.load())
        {
            midi.clear();
            if (fillMidi)
                fillMidi (midi, random);
            processor.processBlock (buffer, midi);
            if (! isSoundOutput (buffer))
                unsoundBlocks.fetch_add (1);
            blocks.fetch_add (1);
        }
    }

    StarlyreProcessor& processor;
    juce::AudioBuffer<float> buffer;
    MidiFiller fillMidi;
    std::mt19937 random;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int> unsoundBlocks { 0 };
    std::thread thread;
};
