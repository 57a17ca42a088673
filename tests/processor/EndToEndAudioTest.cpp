// A MIDI key through processBlock: the pad, the sweep and the accompaniment are heard, on time.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The louder of the two channels over samples [start, start + length).
float peak (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    return std::max (buffer.getMagnitude (0, start, length), buffer.getMagnitude (1, start, length));
}

// False as soon as any sample on either channel is NaN, infinite or beyond ±1.
bool allFiniteAndBounded (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (const float x = buffer.getSample (channel, i); ! std::isfinite (x) || std::abs (x) > 1.0f)
                return false;
    return true;
}
} // namespace

TEST (EndToEndAudio, AKeyIsHeardFromItsOwnSampleOn)
{
    // Offsets 0, 1, 200 and 511 cover the first, second, a middle and the last sample of a
    // 512-sample block.
    for (const int position : { 0, 1, 200, 511 })
    {
        SCOPED_TRACE (position);
        Harness h;
        // An empty block is processed first, so the note lands in the second block.
        h.block (512);
        auto& out = h.block (512, { { position, juce::MidiMessage::noteOn (1, 60, 0.9f) } });
        // At offset 0 no earlier samples exist, so only the part from the key on is checked.
        if (position > 0)
        {
            EXPECT_EQ (peak (out, 0, position), 0.0f) << "nothing sounds before the key";
        }
        EXPECT_GT (peak (out, position, 512 - position), 0.0f);
        // The peak the processor publishes must equal the loudest sample of the block it just
        // produced.
        EXPECT_FLOAT_EQ (h.processor.outputPeak.load(), peak (out, 0, 512));
    }
}

TEST (EndToEndAudio, PadSweepAndAccompanimentSoundAndStayBounded)
{
    struct Case
    {
        const char* name;
        bool rhythm;
        int key;
    };
    // A key of -1 sends no note, so only the rhythm sounds.
    for (const auto& c : { Case { "chord and sweep", false, 64 }, Case { "with rhythm, bass and stabs", true, 57 },
                           Case { "drums alone", true, -1 } })
    {
        SCOPED_TRACE (c.name);
        Harness h;
        h.setParameter ("rhythmOn", c.rhythm ? 1.0f : 0.0f);
        if (c.key >= 0)
            h.note (2, c.key, 1.0f);

        float loudest = 0.0f;
        bool bounded = true;
        // Three seconds are played in 256-sample blocks, and after each block the lambda checks
        // the whole buffer.
        h.run (48000 * 3, 256, [&] {
            loudest = std::max (loudest, peak (h.buffer, 0, h.buffer.getNumSamples()));
            bounded = bounded && allFiniteAndBounded (h.buffer);
        });
        EXPECT_GT (loudest, 0.01f);
        EXPECT_TRUE (bounded);
    }
}

TEST (EndToEndAudio, AllOffFadesToExactSilence)
{
    Harness h;
    h.setParameter ("rhythmOn", 1.0f);
    h.note (1, 62, 1.0f);
    h.run (48000);
    // The request is made between blocks, so the next run starts by stopping every voice and the
    // ambience.
    h.processor.requestAllOff();
    // Every voice and the ambience stop at once; the DC blocker settles within a second.
    h.run (48000, 512);
    // After the one-second run, this block must be exactly zero, not merely quiet.
    auto& tail = h.block (512);
    EXPECT_EQ (peak (tail, 0, 512), 0.0f);
}
