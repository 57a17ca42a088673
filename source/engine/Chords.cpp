#include "engine/Chords.h"

namespace starlyre
{
const char* const rootNames[12] = { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
const char* const qualitySuffixes[7] = { "", "m", "7", "maj7", "m7", "dim7", "aug" };

const std::array<int, 3>& intervals (int quality)
{
    static const std::array<int, 3> table[7] = { { { 0, 4, 7 } }, { { 0, 3, 7 } }, { { 0, 4, 10 } }, { { 0, 4, 11 } },
                                                 { { 0, 3, 10 } }, { { 0, 3, 9 } }, { { 0, 4, 8 } } };
    return table[quality < 0 ? 0 : (quality > 6 ? 6 : quality)];
}

std::array<int, 4> voiceChord (int root, int quality)
{
    root %= 12;
    if (root < 0)
        root += 12;
    const auto& steps = intervals (quality);
    std::array<int, 4> notes {};
    for (int k = 0; k < 3; ++k)
    {
        int pitchClass = (root - 6 + steps[(size_t) k]) % 12;
        if (pitchClass < 0)
            pitchClass += 12;
        notes[(size_t) k] = pitchClass + 54;
    }
    return notes;
}

int stringNote (const std::array<int, 4>& voiced, int string, int octaveSetting)
{
    const int s = string < 0 ? 0 : (string > 12 ? 12 : string);
    const int shift = octaveSetting < 0 ? -1 : (octaveSetting > 0 ? 1 : 0);
    const int note = (s / 3 + shift) * 12 + voiced[(size_t) (s % 3)];
    return note < 0 ? 0 : (note > 127 ? 127 : note);
}

std::string chordName (int root, int quality)
{
    const int r = root < 0 ? 0 : (root > 11 ? 11 : root);
    const int q = quality < 0 ? 0 : (quality > 6 ? 6 : quality);
    return std::string (rootNames[r]) + qualitySuffixes[q];
}
} // namespace starlyre
