#pragma once

#include <array>
#include <string>

namespace starlyre
{
constexpr int rootCount = 12;      // C to B, semitones above C
constexpr int chordTypeCount = 7;  // major, minor, seventh, major seventh, minor seventh, diminished seventh, augmented
constexpr int stringCount = 13;    // the strum plate's strings: the voiced triad over four octaves and the root on top
constexpr int lastString = stringCount - 1;

extern const char* const rootNames[rootCount];
extern const char* const qualitySuffixes[chordTypeCount];

/** A chord as one number, root * chordTypeCount + type, for whoever keeps a chord in a single int. */
constexpr int chordCode (int root, int type) noexcept { return root * chordTypeCount + type; }
constexpr int chordCodeRoot (int code) noexcept { return code / chordTypeCount; }
constexpr int chordCodeType (int code) noexcept { return code % chordTypeCount; }

/** The three semitone offsets (root, third, last tone) of a chord type; the type is clamped into 0..6. */
const std::array<int, 3>& intervals (int quality);

/** The chord's three tones voiced into MIDI 54..65, in interval order; element 3 is 0. */
std::array<int, 4> voiceChord (int root, int quality);

/** The MIDI note of harp string 0..12 (clamped) for a voiced chord and the harp octave setting. */
int stringNote (const std::array<int, 4>& voiced, int string, int octaveSetting);

/** The display name of a chord, e.g. "Bbm7"; root and type are clamped into their tables. */
std::string chordName (int root, int quality);
} // namespace starlyre
