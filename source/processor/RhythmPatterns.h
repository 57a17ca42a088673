#pragma once

#include <cstdint>

namespace starlyre
{
/** What one step of a rhythm pattern plays. */
struct RhythmHit
{
    std::uint32_t drums = 0;    // bit i strikes percussion instrument i
    std::uint32_t bassTone = 0; // 0 none, 1 root, 2 fifth
    bool chordStab = false;
};

enum RhythmPattern
{
    rock,
    waltz,
    slowRock,
    latin,
    foxtrot,
    swing
};
constexpr int rhythmPatternCount = swing + 1;

/** Steps in one cycle of a pattern (the pattern is clamped as rhythmHit does). */
int rhythmCycleLength (int pattern) noexcept;

/** Length in beats of the given step of a pattern. */
double rhythmStepBeats (int pattern, int step) noexcept;

/** The hit of a step; the pattern is clamped to 0..5 and the step wrapped into the cycle. */
RhythmHit rhythmHit (int pattern, int step) noexcept;
} // namespace starlyre
