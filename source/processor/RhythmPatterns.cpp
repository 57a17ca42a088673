/*
 * Holds six rhythm patterns as tables of up to sixteen step hits, and for a pattern and step gives
 * what to play, the step's length in beats, and how many steps make a cycle. rhythmHit wraps the
 * step into the cycle and indexes the clamped pattern's table. Slots past a cycle's length stay
 * empty and are never read. Each cycle spans a whole number of beats: rock 16 × 0.25 = 4, waltz 12
 * × 0.25 = 3, slow rock 12 × 1/3 = 4, swing four pairs of 2/3 + 1/3 = 4.
 */
#include "processor/RhythmPatterns.h"

#include <array>
#include <cstddef>

namespace starlyre
{
namespace
{
    // Bit positions are the instrument indices tickRhythm tests, so bit 5 is struck by no pattern
    // here.
    enum Drum : std::uint32_t
    {
        kick = 1u << 0,
        snare = 1u << 1,
        closedHat = 1u << 2,
        openHat = 1u << 3,
        rim = 1u << 4,
        tom = 1u << 6,
        shaker = 1u << 7
    };

    // The bassTone codes of RhythmHit: 0 plays no bass.
    constexpr std::uint32_t root = 1, fifth = 2;

    using Pattern = std::array<RhythmHit, 16>;

    // Hits fall only on even steps; at a quarter beat per step, that is eighth notes.
    constexpr Pattern rockSteps { { { kick | closedHat, root, false }, {}, { closedHat, 0, false }, {},
                                    { snare | closedHat, 0, true }, {}, { closedHat, 0, false }, {},
                                    { kick | closedHat, fifth, false }, {}, { closedHat, 0, false }, {},
                                    { snare | closedHat, 0, true }, {}, { closedHat | openHat, 0, false }, {} } };

    // Twelve steps give three beats; the last four slots are never reached.
    constexpr Pattern waltzSteps { { { kick | closedHat, root, false }, {}, { closedHat, 0, false }, {},
                                     { closedHat | rim, 0, true }, {}, { closedHat, 0, false }, {},
                                     { closedHat | rim, fifth, true }, {}, { closedHat, 0, false }, {} } };

    // Each step lasts a third of a beat, so hits on steps 0, 2, 3 and 5 give a triplet feel.
    constexpr Pattern slowRockSteps { { { kick | closedHat, root, false }, {}, { closedHat, 0, false },
                                        { snare | closedHat, 0, true }, {}, { closedHat, 0, false },
                                        { kick | closedHat, fifth, false }, {}, { closedHat, 0, false },
                                        { snare | closedHat, 0, true }, {}, { closedHat, 0, false } } };

    constexpr Pattern latinSteps { { { kick | shaker, root, false }, { shaker, 0, false }, { shaker, 0, false },
                                     { shaker, 0, false }, { rim | shaker, 0, true }, { shaker, 0, false },
                                     { kick | shaker, 0, false }, { tom | shaker, 0, false },
                                     { kick | shaker, fifth, false }, { shaker, 0, false }, { rim | shaker, 0, true },
                                     { shaker, 0, false }, { rim | shaker, 0, true }, { shaker, 0, false },
                                     { kick | shaker, 0, false }, { tom | shaker, 0, false } } };

    constexpr Pattern foxtrotSteps { { { kick, root, false }, {}, { closedHat, 0, false }, {},
                                       { kick | snare, fifth, true }, {}, { closedHat, 0, false }, {},
                                       { kick, root, false }, {}, { closedHat, 0, false }, {},
                                       { kick | snare, fifth, true }, {}, { closedHat, 0, false }, {} } };

    constexpr Pattern swingSteps { { { kick | closedHat, root, false }, { closedHat, 0, false },
                                     { closedHat | rim, 0, true }, { closedHat, 0, false },
                                     { kick | closedHat, fifth, false }, { closedHat, 0, false },
                                     { closedHat | rim, 0, true }, { closedHat, 0, false } } };

    // The order must match the RhythmPattern enum, since the pattern number indexes this array.
    constexpr std::array<const Pattern*, rhythmPatternCount> patterns { &rockSteps,  &waltzSteps,   &slowRockSteps,
                                                       &latinSteps, &foxtrotSteps, &swingSteps };

    // Negative values become rock and values above swing become swing.
    int clampPattern (int pattern) noexcept { return pattern < 0 ? 0 : (pattern > swing ? swing : pattern); }
} // namespace

int rhythmCycleLength (int pattern) noexcept
{
    // Above Foxtrot every value counts as Swing, whose cycle has eight steps.
    if (pattern == waltz || pattern == slowRock)
        return 12;
    // Swing and any larger value give 8, which matches how clampPattern maps large values to
    // swing.
    if (pattern > foxtrot)
        return 8;
    return 16;
}

double rhythmStepBeats (int pattern, int step) noexcept
{
    if (pattern == slowRock)
        return 1.0 / 3.0;
    // Even steps are long and odd steps short, giving the swung 2:1 pair.
    if (pattern == swing)
        return step % 2 == 0 ? 2.0 / 3.0 : 1.0 / 3.0;
    return 0.25;
}

RhythmHit rhythmHit (int pattern, int step) noexcept
{
    const int length = rhythmCycleLength (pattern);
    // A negative step wraps from the end: step -1 in a 12-step cycle gives 11.
    int wrapped = step % length;
    if (wrapped < 0)
        wrapped += length;
    return (*patterns[(std::size_t) clampPattern (pattern)])[(std::size_t) wrapped];
}
} // namespace starlyre
