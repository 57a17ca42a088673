// The renderer hands a processor what a host's offline bounce would: contiguous blocks, each
// MIDI event once at its sample, automation at the start of the block it falls on.
#include "OfflineRenderer.h"
#include "StubProcessor.h"

#include <gtest/gtest.h>

using namespace starlyre::render;

namespace
{
// The rate all samples below are measured in; 4800 samples is 0.1 s.
constexpr double rate = 48000.0;

/** Records every block a host hands over. */
class RecordingProcessor : public test_support::StubProcessor
{
public:

    // One block as the processor saw it: the play head's start sample, its length, and whether
    // every input sample was zero.
    struct Block
    {
        std::int64_t start;
        int length;
        bool handedOverSilent;
    };

    std::vector<Block> blocks;
    std::vector<std::int64_t> events;
    double preparedRate = 0.0;
    int preparedBlock = 0;

    void prepareToPlay (double sampleRate, int maximumBlock) override
    {
        preparedRate = sampleRate;
        preparedBlock = maximumBlock;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Reads the start from the play head the renderer supplies, so each block's position is
        // checked as the renderer reports it.
        const auto start = *getPlayHead()->getPosition()->getTimeInSamples();
        // A magnitude of zero means every sample in the block was zero when handed over.
        blocks.push_back ({ start, buffer.getNumSamples(), buffer.getMagnitude (0, buffer.getNumSamples()) == 0.0f });
        for (const auto metadata : midi)
            events.push_back (start + metadata.samplePosition);
        // Cleared output, so the audio passed on to the sink never comes from this processor.
        buffer.clear();
    }
    using juce::AudioProcessor::processBlock;
};

// Samples chosen around the 4096 block edge (4095, 4096, 4097), at the very first sample, and at
// 20000, the end of the performance, which the tail still covers.
const std::int64_t eventSamples[] { 0, 1, 100, 4095, 4096, 4097, 9999, 20000 };
// Change samples include 4097, just past a 4096 boundary, and 300 and 12345, which start no
// fixed-size block.
const std::int64_t changeSamples[] { 0, 300, 4097, 12345 };

Performance performance()
{
    Performance p;
    for (const auto sample : eventSamples)
        p.midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f).withTimeStamp ((double) sample / rate));
    for (const auto sample : changeSamples)
        p.automation.push_back ({ (double) sample / rate, "tone", 0.5f });
    // 20000 samples; with a 0.1 s tail of 4800 samples, the render is 24800 samples long.
    p.lengthSeconds = 20000.0 / rate;
    return p;
}
} // namespace

TEST (OfflineRenderer, BlocksEventsAndAutomationLandOnTheirSamplesWhateverTheBlockSizes)
{
    const auto played = performance();
    RenderSettings settings;
    settings.sampleRate = rate;
    settings.tailSeconds = 0.1;
    const auto total = renderLength (played, settings);
    ASSERT_EQ (total, 20000 + 4800);

    struct Case
    {
        const char* name;
        BlockSizes sizes;
        bool noise;
    };
    // Blocks of 1, 64, 4096 and a varying size, with noise toggled so that both states of
    // handedOverSilent are checked.
    Case cases[] {
        { "1", BlockSizes::fixed (1), false },          { "64", BlockSizes::fixed (64), true },
        { "4096", BlockSizes::fixed (4096), false },    { "varying", BlockSizes::varying (700, 7), true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingProcessor processor;
        settings.fillWithNoise = c.noise;
        std::vector<std::int64_t> applied;
        std::int64_t delivered = 0;

        const bool finished = renderPerformance (
            processor, played, settings, c.sizes, [&] (const ParameterChange&) { applied.push_back (delivered); },
            [&] (const juce::AudioBuffer<float>& block, std::int64_t first)
            {
                EXPECT_EQ (first, delivered);
                delivered += block.getNumSamples();
                return true;
            });

        EXPECT_TRUE (finished);
        EXPECT_EQ (processor.preparedRate, rate);
        // Prepared with the largest block the sizes can produce.
        EXPECT_EQ (processor.preparedBlock, c.sizes.largest());
        EXPECT_EQ (delivered, total);
        // Every event arrives exactly once, on its own sample, in order.
        EXPECT_EQ (processor.events, std::vector<std::int64_t> (std::begin (eventSamples), std::end (eventSamples)));
        EXPECT_EQ (applied, std::vector<std::int64_t> (std::begin (changeSamples), std::end (changeSamples)));

        std::int64_t expectedStart = 0;
        for (const auto& block : processor.blocks)
        {
            EXPECT_EQ (block.start, expectedStart);
            EXPECT_LE (block.length, c.sizes.largest());
            // Silent input unless fillWithNoise is on.
            EXPECT_EQ (block.handedOverSilent, ! c.noise);
            expectedStart += block.length;
        }
    }
}

TEST (OfflineRenderer, StopsWhenTheSinkSaysSo)
{
    RecordingProcessor processor;
    auto sizes = BlockSizes::fixed (512);
    int blocks = 0;
    // The sink returns true, true, then false, so rendering stops after the third block and
    // reports that it did not finish.
    const bool finished = renderPerformance (
        processor, performance(), {}, sizes, [] (const ParameterChange&) {},
        [&] (const juce::AudioBuffer<float>&, std::int64_t) { return ++blocks < 3; });

    EXPECT_FALSE (finished);
    EXPECT_EQ (processor.blocks.size(), 3u);
}
