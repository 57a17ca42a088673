// The whole processor through processBlock with MIDI, as a host runs it: what the block loop,
// the scheduler and the MIDI handling add to the engine's own cost. Figures are ratios to real time.
#include "BenchScenes.h"

#include "engine/Chords.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace
{
using namespace starlyre::bench;

/** A host playing at the bench tempo. */
struct PlayingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (tempo);
        info.setIsPlaying (true);
        return info;
    }
};

/** One processor in a host: each block gets the MIDI a scenario writes for it. */
class Session
{
public:
    virtual ~Session() = default;

    void start (bool midiOut)
    {
        processor = std::make_unique<StarlyreProcessor>();
        processor->set ("midiOut", midiOut ? 1.0f : 0.0f, false);
        processor->setPlayHead (&host);
        processor->prepareToPlay (sampleRate, blockSize);
        buffer.setSize (2, blockSize);
        midi.ensureSize (8192);
        begin();
    }

    void block()
    {
        midi.clear();
        addMidi (clock);
        processor->processBlock (buffer, midi);
        clock += blockSize;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    virtual int warmUpBlocks() const { return 400; }

protected:
    virtual void begin() {}
    /** Adds the MIDI of the block starting at sample blockStart. */
    virtual void addMidi (std::int64_t blockStart) = 0;

    void set (const char* id, float value) { processor->set (id, value, false); }

    /** Adds a message when its time falls into the block starting at blockStart. */
    void addIfDue (const juce::MidiMessage& message, std::int64_t time, std::int64_t blockStart)
    {
        if (time >= blockStart && time < blockStart + blockSize)
            midi.addEvent (message, (int) (time - blockStart));
    }

    PlayingHost host;
    std::unique_ptr<StarlyreProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::int64_t clock = 0;
};

/** A key pressed and let go, then nothing: every voice idle and the ambience tail decayed to exact zeros. */
class Idle final : public Session
{
public:
    int warmUpBlocks() const override { return tailBlocks; }

private:
    void begin() override { set ("hold", 0.0f); }

    void addMidi (std::int64_t blockStart) override
    {
        addIfDue (juce::MidiMessage::noteOn (1, 60, 0.8f), 0, blockStart);
        addIfDue (juce::MidiMessage::noteOff (1, 60), barSamples, blockStart);
    }
};

/** The engine's typical song through the processor: the Rock pattern with bass and chord stabs, and a key at
    every bar that selects the chord again and sweeps the strings. */
class Typical final : public Session
{
    void begin() override { set ("rhythmOn", 1.0f); }

    void addMidi (std::int64_t blockStart) override
    {
        const std::int64_t bar = blockStart / barSamples * barSamples;
        for (const auto start : { bar, bar + barSamples })
        {
            addIfDue (juce::MidiMessage::noteOn (1, 60, 0.8f), start, blockStart);
            addIfDue (juce::MidiMessage::noteOff (1, 60), start + barSamples / 2, blockStart);
        }
    }
};

/** Long strings on every string of a changing chord, plucked from the strum plate and swept by keys, the voice
    switching back and forth, the busiest pattern and a wide ambience. */
class Worst final : public Session
{
    void begin() override
    {
        set ("sustain", 6.0f);
        set ("space", 0.6f);
        set ("rhythm", 3.0f); // Latin: a hit on every step
        set ("rhythmOn", 1.0f);
    }

    void addMidi (std::int64_t blockStart) override
    {
        const auto blocks = blockStart / blockSize;
        if (blocks % 2 == 0)
            set ("voice", blocks % 4 == 0 ? 2.0f : 0.0f);
        processor->requestStrum ((int) (blocks % starlyre::stringCount), 0.8f);
        processor->requestStrum ((int) ((blocks + 6) % starlyre::stringCount), 0.7f);
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (int) (blocks % 24), 0.9f), (int) (blocks * 97 % blockSize));
    }
};

/** A controller flooding the input: 256 messages a block, notes on all channels, controllers and pitch bend,
    each splitting the block at its own sample. */
class MidiStorm final : public Session
{
    static constexpr int cycleBlocks = 48;

    void begin() override
    {
        set ("rhythmOn", 1.0f);
        // Built once: a host hands the plug-in a finished buffer, so filling it is no part of the cost.
        for (int b = 0; b < cycleBlocks; ++b)
        {
            auto& messages = cycle[(size_t) b];
            for (int e = 0; e < 256; ++e)
            {
                const int channel = 1 + e % 16;
                const int key = 36 + (b + e * 7) % 48;
                const int position = e * 2;
                switch (e % 4)
                {
                    case 0: messages.addEvent (juce::MidiMessage::noteOn (channel, key, 0.7f), position); break;
                    case 1: messages.addEvent (juce::MidiMessage::noteOff (channel, key), position); break;
                    case 2: messages.addEvent (juce::MidiMessage::controllerEvent (channel, e % 8 == 2 ? 64 : 1, e % 128), position); break;
                    default: messages.addEvent (juce::MidiMessage::pitchWheel (channel, (e * 64) % 16384), position); break;
                }
            }
        }
    }

    void addMidi (std::int64_t blockStart) override
    {
        midi.data.addArray (cycle[(size_t) (blockStart / blockSize % cycleBlocks)].data);
    }

    std::array<juce::MidiBuffer, cycleBlocks> cycle;
};

/** A scenario played with MIDI out off, or on (its notes sent back to the host in the block's buffer). */
template <typename Scenario, bool midiOut = false>
void processRealTime (benchmark::State& state)
{
    Scenario session;
    session.start (midiOut);
    timeBlocks (state, session);
}

BENCHMARK_TEMPLATE (processRealTime, Idle)->Name ("Processor/idle")->MinTime (0.5);
BENCHMARK_TEMPLATE (processRealTime, Typical)->Name ("Processor/typical")->MinTime (1.0);
BENCHMARK_TEMPLATE (processRealTime, Worst)->Name ("Processor/worstCase")->MinTime (1.0);
BENCHMARK_TEMPLATE (processRealTime, MidiStorm)->Name ("Processor/midiStorm")->MinTime (1.0);
BENCHMARK_TEMPLATE (processRealTime, Typical, true)->Name ("Processor/typical/midiOut")->MinTime (1.0);
BENCHMARK_TEMPLATE (processRealTime, Worst, true)->Name ("Processor/worstCase/midiOut")->MinTime (1.0);
} // namespace

int main (int argc, char** argv)
{
    // Never the real user folder: the processor loads its controller profile from here.
    juce::File (STARLYRE_BENCH_HOME).createDirectory();
    setenv ("HOME", STARLYRE_BENCH_HOME, 1);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
