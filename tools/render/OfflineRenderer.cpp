/*
 * Plays a Performance through an AudioProcessor offline, block by block, on a play head driven by
 * the performance's tempo map. Block sizes come from BlockSizes but are cut short at each
 * automation change, so every change is written at the start of a block. Each block gets the MIDI
 * events that fall inside it and is processed. The processor's MIDI output then goes to the
 * optional MIDI sink and the audio to the block sink. A false from the sink ends the render early.
 */
#include "OfflineRenderer.h"

#include "PerformancePlayHead.h"

#include <algorithm>

namespace starlyre::render
{
// Clamped to at least 1, so a fixed size is never zero and the random range 1..maximum is never
// empty.
BlockSizes::BlockSizes (int largestSize, bool draw, unsigned seed)
    : maximum (std::max (1, largestSize)), random (draw), generator (seed)
{
}

int BlockSizes::next()
{
    if (! random)
        return maximum;
    // Sizes are drawn uniformly from 1 to maximum inclusive; the same seed gives the same sequence
    // of sizes.
    return std::uniform_int_distribution<int> (1, maximum) (generator);
}

// Takes the larger of the performance length plus tail and one sample past the last MIDI event. If
// the first is 1000 samples and the last event falls at sample 1200, the render runs 1201 samples.
std::int64_t renderLength (const Performance& performance, const RenderSettings& settings)
{
    std::int64_t lastEvent = 0;
    if (performance.midi.getNumEvents() > 0)
        lastEvent = samplePosition (performance.midi.getEndTime(), settings.sampleRate) + 1;

    const auto length = samplePosition (performance.lengthSeconds + settings.tailSeconds, settings.sampleRate);
    return std::max (length, lastEvent);
}

namespace
{
    /** Hands out the MIDI events and parameter changes of one block after another. */
    class EventCursor
    {
    public:
        EventCursor (const Performance& p, double sampleRate) : performance (p), rate (sampleRate) {}

        /** Applies the automation due by the block's start; returns where the next change falls. */
        std::int64_t applyAutomation (std::int64_t blockStart, const ParameterWriter& write)
        {
            const auto& changes = performance.automation;
            for (; nextChange < changes.size(); ++nextChange)
            {
                const auto due = samplePosition (changes[nextChange].seconds, rate);
                if (due > blockStart)
                    return due;
                write (changes[nextChange]);
            }
            return -1;
        }

        // Adds each event due before the block's end, offset from the block start; an event due
        // before blockStart goes in at offset 0. The sequence must be sorted, since the loop stops
        // at the first event past the block.
        void fillMidi (juce::MidiBuffer& midi, std::int64_t blockStart, int length)
        {
            midi.clear();
            const auto& events = performance.midi;
            for (; nextEvent < events.getNumEvents(); ++nextEvent)
            {
                const auto& message = events.getEventPointer (nextEvent)->message;
                const auto due = samplePosition (message.getTimeStamp(), rate);
                if (due >= blockStart + length)
                    break;
                midi.addEvent (message, (int) std::max ((std::int64_t) 0, due - blockStart));
            }
        }

    private:
        const Performance& performance;
        double rate;
        size_t nextChange = 0;
        int nextEvent = 0;
    };

    // Fills each sample with a value in [-1, 1).
    void fillWithNoise (juce::AudioBuffer<float>& block, juce::Random& random)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* samples = block.getWritePointer (channel);
            for (int i = 0; i < block.getNumSamples(); ++i)
                samples[i] = random.nextFloat() * 2.0f - 1.0f;
        }
    }
} // namespace

bool renderPerformance (juce::AudioProcessor& processor, const Performance& performance,
                        const RenderSettings& settings, BlockSizes& blockSizes,
                        const ParameterWriter& writeParameter, const BlockSink& sink, const MidiSink& sent)
{
    PerformancePlayHead playHead (performance.tempo, settings.sampleRate);
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (settings.sampleRate, blockSizes.largest());
    // Prepared for the largest block; the one buffer below is allocated once at that size and
    // reused.
    processor.prepareToPlay (settings.sampleRate, blockSizes.largest());

    // At least two channels, and enough for the processor's inputs or outputs, whichever is more.
    const int channels = std::max (2, std::max (processor.getTotalNumInputChannels(),
                                                processor.getTotalNumOutputChannels()));
    juce::AudioBuffer<float> buffer (channels, blockSizes.largest());
    juce::MidiBuffer midi;
    // A fixed seed makes the noise the same on every run.
    juce::Random noise (1);
    EventCursor cursor (performance, settings.sampleRate);

    const auto total = renderLength (performance, settings);
    bool finished = true;

    for (std::int64_t start = 0; start < total;)
    {
        std::int64_t length = std::min ((std::int64_t) blockSizes.next(), total - start);
        // Ends the block where the next change falls. With a 512-sample draw at start 0 and a
        // change at 300, the block is 300 long, and the next block applies that change at its
        // start.
        if (const auto nextChange = cursor.applyAutomation (start, writeParameter); nextChange > start)
            length = std::min (length, nextChange - start);

        // A view over the shared buffer's channels, cut to this block's length, with no new
        // allocation.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, (int) length);
        if (settings.fillWithNoise)
            fillWithNoise (block, noise);
        else
            block.clear();

        cursor.fillMidi (midi, start, (int) length);
        // The play head is moved to the block's start before processing, so the processor reads
        // the position and tempo of this block.
        playHead.moveTo (start);
        processor.processBlock (block, midi);
        // Called after processBlock, so it gets the MIDI the processor left in the buffer, stamped
        // with the block's first sample.
        if (sent)
            sent (midi, start);

        // When the sink refuses, the loop stops, but resources are still released and the play
        // head is cleared below.
        if (! sink (block, start))
        {
            finished = false;
            break;
        }
        start += length;
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return finished;
}
} // namespace starlyre::render
