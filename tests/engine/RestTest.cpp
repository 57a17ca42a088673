// Silence is skipped, not rendered: once no voice sounds and the ambience holds only exact zeros, render
// does no arithmetic. Sound must come back as the plain renderer (which never skips) gives it, within the bound.
#include "SynthProbe.h"

#include "engine/Chords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using starlyre::SoundSettings;
using starlyre::Synth;
using starlyre::SynthProbe;

constexpr int blockSize = 512;

/** Two Synths fed the same calls, one rendered by Synth::render, the other by the plain per-sample renderer. */
class Pair
{
public:
    explicit Pair (double sampleRate)
    {
        fast.prepare (sampleRate, blockSize);
        plain.prepare (sampleRate, blockSize);
    }

    void both (const std::function<void (Synth&)>& call)
    {
        call (fast);
        call (plain);
    }

    /** One host block, split where an event falls, as the processor's block loop splits it. */
    void block (int splitAt = blockSize, const std::function<void (Synth&)>& event = {})
    {
        std::vector<float> fastLeft (blockSize), fastRight (blockSize), plainLeft (blockSize), plainRight (blockSize);
        int done = 0;
        for (const int end : { splitAt, blockSize })
        {
            if (end > done)
            {
                const bool restingBefore = SynthProbe::atRest (fast);
                fast.render (fastLeft.data(), fastRight.data(), done, end - done, settings);
                SynthProbe::referenceRender (plain, plainLeft.data(), plainRight.data(), done, end - done, settings);
                const bool restingAfter = SynthProbe::atRest (fast);
                restedWithinCall += ! restingBefore && restingAfter ? 1 : 0;
                restingCalls += restingBefore ? 1 : 0;
                done = end;
            }
            if (end == splitAt && event)
                both (event);
        }
        for (int i = 0; i < blockSize; ++i)
        {
            // Skipping must give what rendering the zeros gives, sample for sample, within the engine's bound.
            const double apart = std::max (std::abs (fastLeft[(size_t) i] - plainLeft[(size_t) i]), std::abs (fastRight[(size_t) i] - plainRight[(size_t) i]));
            mismatches += apart > starlyre::renderBound ? 1 : 0;
            audible += fastLeft[(size_t) i] != 0.0f ? 1 : 0;
        }
    }

    /** Blocks until the fast Synth has come to rest, at most limit of them; returns how many it took. */
    int blocksUntilRest (int limit)
    {
        for (int b = 0; b < limit; ++b)
        {
            if (SynthProbe::atRest (fast))
                return b;
            block();
        }
        return limit;
    }

    Synth fast, plain;
    SoundSettings settings;
    int mismatches = 0, audible = 0, restingCalls = 0, restedWithinCall = 0;
};

void phrase (Synth& synth, int root)
{
    const auto notes = starlyre::voiceChord (root, root % starlyre::chordTypeCount);
    synth.setChord (notes, 3, true);
    for (int s = 0; s < starlyre::stringCount; s += 3)
        synth.harp (starlyre::stringNote (notes, s, 0), 0.7f);
    synth.bass (36 + root, 0.8f);
    synth.drum (root % 8, 0.9f);
}

void release (Synth& synth) { synth.setChord ({}, 0, false); }

TEST (Rest, PreparedAndHardStoppedSynthsRestAtOnce)
{
    Synth synth;
    synth.prepare (48000.0, blockSize);
    EXPECT_TRUE (SynthProbe::atRest (synth));
    phrase (synth, 0);
    EXPECT_FALSE (SynthProbe::atRest (synth));
    std::vector<float> left (blockSize), right (blockSize);
    synth.render (left.data(), right.data(), 0, blockSize, {});
    synth.allOff (true);
    EXPECT_TRUE (SynthProbe::atRest (synth));
}

TEST (Rest, LeavingAndReenteringSilenceSoundsAsRenderingIt)
{
    for (const double sampleRate : { 48000.0, 8000.0 })
    {
        SCOPED_TRACE (sampleRate);
        Pair pair (sampleRate);
        const int tailLimit = (int) (20.0 * sampleRate / blockSize); // far beyond the tail's decay to zeros

        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE (round);
            // A note arriving in the middle of a block wakes the resting Synth.
            pair.block (37 + 101 * round, [round] (Synth& s) { phrase (s, 3 * round); });
            for (int b = 0; b < 20; ++b)
                pair.block();
            pair.block (200, release);

            // Controls still gliding when the sound dies away must glide on exactly through the rest.
            pair.settings.volume = round % 2 == 0 ? -3.0f : -20.0f;
            pair.settings.space = round % 2 == 0 ? 0.9f : 0.0f;
            pair.settings.tone = 0.25f * (float) round;
            EXPECT_LT (pair.blocksUntilRest (tailLimit), tailLimit) << "the ambience tail should reach exact zeros";
            pair.settings.voice = round % 3; // a voice crossfade that runs while nothing sounds
            pair.settings.harpLevel = round % 2 == 0 ? 1.0f : 0.3f;
            for (int b = 0; b < 6; ++b)
                pair.block();
        }
        EXPECT_EQ (pair.mismatches, 0);
        EXPECT_GT (pair.audible, 0);
        EXPECT_GE (pair.restingCalls, 4 * 6) << "every silence should be skipped";
        EXPECT_GT (pair.restedWithinCall, 0) << "the tail should also reach zeros inside a render call";
    }
}
} // namespace
