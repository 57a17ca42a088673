// Pitch classes, onsets and sanity of a recorded performance.
#include "RecordingAnalysis.h"

#include "JackRecorder.h"

#include <algorithm>
#include <cmath>

namespace standalone_test::analysis
{
namespace
{
constexpr int lowestNote = 48;  // C3: below it the analysis window cannot tell neighbouring notes apart
constexpr int highestNote = 107; // B7
constexpr size_t pitchWindow = 16384;

// A struck note is found by its own pitch: the level at its frequency in short windows, every
// hop, against the level one window earlier.
constexpr size_t onsetWindow = 2048;
constexpr size_t onsetHop = 480;
constexpr double levelFloor = 1.0e-9;

double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

/** Power at one frequency of a Hann-windowed stretch (the Goertzel recurrence). */
double powerAt (const float* samples, size_t count, double frequency, double sampleRate)
{
    const double coefficient = 2.0 * std::cos (2.0 * M_PI * frequency / sampleRate);
    double previous = 0.0, beforePrevious = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) (count - 1));
        const double current = window * samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}
} // namespace

PitchClassEnergy pitchClassEnergy (const std::vector<float>& mono, double sampleRate, size_t from, size_t to)
{
    PitchClassEnergy energy {};
    to = std::min (to, mono.size());
    for (size_t start = from; start + pitchWindow <= to; start += pitchWindow / 2)
        for (int note = lowestNote; note <= highestNote; ++note)
            energy[(size_t) (note % pitchClassCount)] += powerAt (mono.data() + start, pitchWindow, noteFrequency (note), sampleRate);
    return energy;
}

size_t firstSound (const std::vector<float>& mono, float threshold)
{
    const auto loud = std::find_if (mono.begin(), mono.end(), [threshold] (float s) { return std::abs (s) > threshold; });
    return (size_t) (loud - mono.begin());
}

Onset strongestOnset (const std::vector<float>& mono, double sampleRate, int note, size_t from, size_t to)
{
    const double frequency = noteFrequency (note);
    const auto levelAt = [&] (size_t start)
    { return std::sqrt (std::max (powerAt (mono.data() + start, onsetWindow, frequency, sampleRate), 0.0)) + levelFloor; };

    // The largest rise in level, not in ratio: a string's own pluck outweighs the overtones that
    // lower strings add at its pitch, which are large ratios of almost nothing.
    Onset strongest;
    double largestRise = 0.0;
    to = std::min (to, mono.size());
    for (size_t start = std::max (from, onsetWindow); start + onsetWindow <= to; start += onsetHop)
    {
        const double now = levelAt (start), before = levelAt (start - onsetWindow);
        if (now - before > largestRise)
        {
            largestRise = now - before;
            strongest = { start, 20.0 * std::log10 (now / before) };
        }
    }
    return strongest;
}

bool allFinite (const Recording& recording)
{
    const auto finite = [] (float s) { return std::isfinite (s); };
    return std::all_of (recording.left.begin(), recording.left.end(), finite)
        && std::all_of (recording.right.begin(), recording.right.end(), finite);
}
} // namespace standalone_test::analysis
