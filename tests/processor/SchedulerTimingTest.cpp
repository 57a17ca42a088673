// Timed actions land on their exact sample whatever the host's block sizes.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// One observed change: clock is the sample clock just before the one-sample block in which the
// value changed, so it is the exact sample at which the change took effect.
struct Change
{
    std::int64_t clock;
    int value;
};

/** Renders one sample at a time and records every change of an observed value with its sample. */
template <typename Read>
std::vector<Change> recordChanges (Harness& h, int samples, Read read)
{
    std::vector<Change> changes;
    // The starting value is read before any block runs, so a value that never moves yields an
    // empty list, and a return to an earlier value counts as a change too.
    int last = read();
    for (int i = 0; i < samples; ++i)
    {
        const auto clock = h.clock();
        h.block (1);
        if (const int now = read(); now != last)
        {
            // The clock was taken before the block, so a change made by the first sample of the
            // run is stamped with the start clock.
            changes.push_back ({ clock, now });
            last = now;
        }
    }
    return changes;
}

// Gaps between neighbouring changes, so n changes give n - 1 gaps and zero or one change gives
// none; for changes at 0, 6000 and 12000 the gaps are 6000 and 6000.
std::vector<std::int64_t> gapsBetween (const std::vector<Change>& changes)
{
    std::vector<std::int64_t> gaps;
    for (size_t i = 1; i < changes.size(); ++i)
        gaps.push_back (changes[i].clock - changes[i - 1].clock);
    return gaps;
}

// Writes tempo and pattern as a host would and returns the same harness.
Harness& atTempo (Harness& h, float bpm, int pattern)
{
    h.setParameter ("tempo", bpm);
    h.setParameter ("rhythm", (float) pattern);
    return h;
}
} // namespace

TEST (SchedulerTiming, SweepPlucksEveryStringOnItsExactSample)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        Harness h (rate);
        // An odd first block puts the sweep's start off any block boundary.
        h.block (7);
        const auto start = h.clock();
        h.processor.requestSweep (true);
        const auto changes = recordChanges (h, 20000, [&] { return h.processor.activeString.load(); });

        // The spacing between plucks, truncated to whole samples: 48000 × 0.026 = 1248 and 44100 ×
        // 0.026 = 1146.6, giving 1146.
        const auto spacing = (std::int64_t) std::floor (rate * 0.026);
        std::vector<Change> plucks;
        // Negative values are dropped, so only plucks count and not the moments when no string is
        // shown.
        for (const auto& c : changes)
            if (c.value >= 0)
                plucks.push_back (c);

        ASSERT_EQ (plucks.size(), (size_t) starlyre::stringCount);
        for (int s = 0; s < starlyre::stringCount; ++s)
        {
            EXPECT_EQ (plucks[(size_t) s].value, s);
            // String s lands s spacings after the request, so at 48 kHz string 3 lands at start +
            // 3744.
            EXPECT_EQ (plucks[(size_t) s].clock, start + s * spacing);
        }
    }
}

TEST (SchedulerTiming, SweepPlucksLandInTheRightBlockWhateverTheBlockSizes)
{
    std::mt19937 random (5);
    Harness h (48000.0, 2048);
    h.block (3);
    const auto start = h.clock();
    h.processor.requestSweep (false);

    // The 48 kHz spacing from the test above; fourteen of them reach past the last pluck of the
    // downward sweep.
    const std::int64_t spacing = 1248;
    while (h.clock() < start + 14 * spacing)
    {
        // Block sizes from 1 up to the prepared maximum, so a block may hold no pluck, one pluck
        // or several.
        const int size = std::uniform_int_distribution<int> (1, 2048) (random);
        const auto blockStart = h.clock();
        h.block (size);
        // The last pluck at or before this block's last sample is the one on show.
        const auto lastPluck = std::min<std::int64_t> ((blockStart + size - 1 - start) / spacing, starlyre::lastString);
        // A pluck is shown for 0.16 s (7680 samples at 48 kHz). Since the spacing is shorter than
        // that, only the final pluck's display can run out, and blocks after that point are not
        // checked.
        const bool highlightOver = (blockStart + size - 1) >= start + lastPluck * spacing + (std::int64_t) (48000 * 0.16);
        if (! highlightOver)
        {
            ASSERT_EQ (h.processor.activeString.load(), 12 - lastPluck) << "block at " << blockStart;
        }
    }
}

TEST (SchedulerTiming, RhythmStepsAtTheExactTempo)
{
    struct Case
    {
        int pattern;
        std::vector<std::int64_t> firstGaps;
        int cycle;
    };
    // At 120 BPM and 48 kHz a beat is 24000 samples, so 6000 is a quarter beat, 8000 a third and
    // 16000 two thirds. The cycle is the number of steps before the pattern repeats.
    const Case cases[] = {
        { 0, { 6000, 6000, 6000, 6000 }, 16 },            // Rock
        { 5, { 16000, 8000, 16000, 8000 }, 8 },           // Swing
        { 2, { 8000, 8000, 8000, 8000 }, 12 },            // Slow Rock
        { 1, { 6000, 6000, 6000 }, 12 },                  // Waltz
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pattern);
        Harness h;
        atTempo (h, 120.0f, c.pattern);
        h.setParameter ("rhythmOn", 1.0f);
        const auto start = h.clock();
        // 100000 samples cover one full cycle of every case: 16 × 6000, 4 × (16000 + 8000) and 12
        // × 8000 are each 96000, and 12 × 6000 is 72000.
        const auto changes = recordChanges (h, 100000, [&] { return h.processor.activeStep.load(); });

        ASSERT_GE (changes.size(), c.firstGaps.size() + 1);
        // Step 0 shows from the first sample after rhythmOn is switched on, not one step later.
        EXPECT_EQ (changes.front().clock, start);
        EXPECT_EQ (changes.front().value, 0);
        const auto gaps = gapsBetween (changes);
        for (size_t i = 0; i < c.firstGaps.size(); ++i)
            EXPECT_EQ (gaps[i], c.firstGaps[i]) << "gap " << i;

        int highest = 0;
        for (const auto& change : changes)
            highest = std::max (highest, change.value);
        EXPECT_EQ (highest, c.cycle - 1);
    }
}

TEST (SchedulerTiming, FractionalStepsDoNotDrift)
{
    // 44.1 kHz at 97 BPM: 6819.587... samples a step; each fires at the sample nearest its exact time.
    Harness h (44100.0);
    atTempo (h, 97.0f, 0);
    h.setParameter ("rhythmOn", 1.0f);
    const auto start = h.clock();
    const auto changes = recordChanges (h, 44100 * 4, [&] { return h.processor.activeStep.load(); });
    // The tempo is read back from the processor, so the expected times use the value actually
    // stored: 44100 × 60 / 97 / 4 ≈ 6819.59 samples per step.
    const double step = 44100.0 * 60.0 / (double) h.processor.value ("tempo") / 4.0;
    for (size_t k = 0; k < changes.size(); ++k)
    {
        const double exact = (double) start + (double) k * step;
        // Rounding each step from the exact time keeps every step within half a sample. Rounding
        // each step's length and adding them up would pile the error up step after step.
        EXPECT_LE (std::abs ((double) changes[k].clock - exact), 0.5 + 1e-6) << "step " << k;
    }
}

TEST (SchedulerTiming, ChordStabIsReleasedAThirdOfABeatLater)
{
    Harness h;
    atTempo (h, 120.0f, 0);
    h.setParameter ("autoStrum", 0.0f);
    // The chord is held before the rhythm starts, so step 0 has a chord to strike.
    h.note (1, 60);
    h.setParameter ("rhythmOn", 1.0f);
    const auto start = h.clock();
    // The gate is recorded as an int; at these clock values it fits. When no release is pending it
    // reads -1.
    const auto gates = recordChanges (h, 30000, [&] { return (int) ProcessorProbe::chordGateUntil (h.processor); });

    // Step 0 strikes the pad (release due at +7680); the snare's stab at step 4 (+24000) again.
    ASSERT_GE (gates.size(), 3u);
    EXPECT_EQ (gates[0].clock, start);
    EXPECT_EQ (gates[0].value, start + 7680);
    // The release happens on the very sample the gate named, after which the gate is cleared to
    // -1.
    EXPECT_EQ (gates[1].clock, start + 7680);
    EXPECT_EQ (gates[1].value, -1);
    EXPECT_EQ (gates[2].clock, start + 24000);
    EXPECT_EQ (gates[2].value, start + 24000 + 7680);
}
