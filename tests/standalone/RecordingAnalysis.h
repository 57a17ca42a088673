#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace standalone_test
{
struct Recording;

/** What a recording of the instrument holds, measured without knowing how it was made. */
namespace analysis
{
constexpr int pitchClassCount = 12;
using PitchClassEnergy = std::array<double, pitchClassCount>;

/** Energy of every equal-tempered note from C3 to B7 in [from, to), summed by pitch class (0 = C). */
PitchClassEnergy pitchClassEnergy (const std::vector<float>& mono, double sampleRate, size_t from, size_t to);

/** The first sample louder than the threshold, or the length when there is none. */
size_t firstSound (const std::vector<float>& mono, float threshold);

/** Where a note of this pitch was struck within [from, to): the moment its level rose the most
    over the level one analysis window earlier, and that rise in decibels. */
struct Onset
{
    size_t at = 0;
    double riseDb = 0.0;
};
Onset strongestOnset (const std::vector<float>& mono, double sampleRate, int note, size_t from, size_t to);

bool allFinite (const Recording&);
} // namespace analysis
} // namespace standalone_test
