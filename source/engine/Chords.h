#pragma once

#include <array>
#include <string>

namespace starlyre
{
extern const char* const rootNames[12];
extern const char* const qualitySuffixes[7];

/** The three semitone offsets (root, third, last tone) of a chord type; the type is clamped into 0..6. */
const std::array<int, 3>& intervals (int quality);

/** The chord's three tones voiced into MIDI 54..65, in interval order; element 3 is 0. */
std::array<int, 4> voiceChord (int root, int quality);

/** The MIDI note of harp string 0..12 (clamped) for a voiced chord and the harp octave setting. */
int stringNote (const std::array<int, 4>& voiced, int string, int octaveSetting);

/** The display name of a chord, e.g. "Bbm7"; root and type are clamped into their tables. */
std::string chordName (int root, int quality);
} // namespace starlyre
