/*
 * Turns a root (semitones above C) and a chord type into a voiced triad, spreads that triad over
 * the harp strings with an octave shift, and builds display names. voiceChord's result is what
 * stringNote reads.
 */
#include "engine/Chords.h"

namespace starlyre
{
namespace
{
constexpr int octave = 12;       // semitones
constexpr int lowestVoiced = 54; // F#3: every chord tone lands in the octave from here
constexpr int tonesPerChord = 3;

// Out-of-range types pin to the ends, so -3 gives 0 and 9 gives 6.
constexpr int clampedType (int quality) noexcept
{
    return quality < 0 ? 0 : (quality >= chordTypeCount ? chordTypeCount - 1 : quality);
}
} // namespace

const char* const rootNames[rootCount] = { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
const char* const qualitySuffixes[chordTypeCount] = { "", "m", "7", "maj7", "m7", "dim7", "aug" };

const std::array<int, 3>& intervals (int quality)
{
    static const std::array<int, 3> table[chordTypeCount] = { { { 0, 4, 7 } }, { { 0, 3, 7 } }, { { 0, 4, 10 } },
                                                              { { 0, 4, 11 } }, { { 0, 3, 10 } }, { { 0, 3, 9 } },
                                                              { { 0, 4, 8 } } };
    return table[clampedType (quality)];
}

std::array<int, 4> voiceChord (int root, int quality)
{
    // Wraps any root into 0..11, so -1 voices as 11 and 14 as 2; chordName clamps the root instead
    // of wrapping it.
    root %= rootCount;
    if (root < 0)
        root += rootCount;
    const auto& steps = intervals (quality);
    std::array<int, 4> notes {};
    for (int k = 0; k < tonesPerChord; ++k)
    {
        // Subtracting 6 places each tone relative to 54: for root 0 major the sums are -6, -2 and
        // 1, which give notes 60, 64 and 55.
        int pitchClass = (root - 6 + steps[(size_t) k]) % octave;
        if (pitchClass < 0)
            pitchClass += octave;
        notes[(size_t) k] = pitchClass + lowestVoiced;
    }
    return notes;
}

int stringNote (const std::array<int, 4>& voiced, int string, int octaveSetting)
{
    const int s = string < 0 ? 0 : (string > lastString ? lastString : string);
    const int shift = octaveSetting < 0 ? -1 : (octaveSetting > 0 ? 1 : 0);
    // s / 3 picks the octave and s % 3 the tone, so element 3 is never read. For C major, string
    // 12 is four octaves above 60, which is note 108.
    const int note = (s / tonesPerChord + shift) * octave + voiced[(size_t) (s % tonesPerChord)];
    return note < 0 ? 0 : (note > 127 ? 127 : note);
}

std::string chordName (int root, int quality)
{
    const int r = root < 0 ? 0 : (root >= rootCount ? rootCount - 1 : root);
    return std::string (rootNames[r]) + qualitySuffixes[clampedType (quality)];
}
} // namespace starlyre
