/*
 * Checks the pure chord helpers. voiceChord turns a root and a chord type into three notes plus a
 * trailing 0. stringNote maps a chord onto a harp string's note, and chordName spells the chord.
 * Parameterised tables pin exact results, including how out-of-range inputs wrap or clamp. An
 * exhaustive loop checks every root and type against the note window and the type's intervals.
 */
#include "engine/Chords.h"

#include <gtest/gtest.h>

namespace
{
using Notes = std::array<int, 4>;

struct VoicingCase
{
    int root, quality;
    Notes expected;
};

class ChordVoicing : public ::testing::TestWithParam<VoicingCase>
{
};

TEST_P (ChordVoicing, LandsInTheAccompanimentWindowInIntervalOrder)
{
    const auto& c = GetParam();
    EXPECT_EQ (starlyre::voiceChord (c.root, c.quality), c.expected);
}

// Notes come in the order root, third, fifth, each moved into 54..65. For root 14 the wrapped root
// is 2, which gives 62, then 54 and 57 for the third and fifth.
INSTANTIATE_TEST_SUITE_P (Table,
                          ChordVoicing,
                          ::testing::Values (VoicingCase { 0, 0, { 60, 64, 55, 0 } },
                                             VoicingCase { 0, 1, { 60, 63, 55, 0 } },
                                             VoicingCase { 11, 5, { 59, 62, 56, 0 } },
                                             VoicingCase { 5, 6, { 65, 57, 61, 0 } },
                                             VoicingCase { 6, 0, { 54, 58, 61, 0 } },
                                             VoicingCase { 7, 2, { 55, 59, 65, 0 } },
                                             // Out-of-range roots wrap, out-of-range types clamp.
                                             VoicingCase { -1, 0, { 59, 63, 54, 0 } },
                                             VoicingCase { 14, 0, { 62, 54, 57, 0 } },
                                             VoicingCase { 0, 9, { 60, 64, 56, 0 } },
                                             VoicingCase { 0, -3, { 60, 64, 55, 0 } }));

TEST (ChordVoicing, EveryChordStaysInsideFSharp3ToF4)
{
    for (int root = 0; root < starlyre::rootCount; ++root)
        for (int quality = 0; quality < starlyre::chordTypeCount; ++quality)
            for (int k = 0; k < 3; ++k)
            {
                const int note = starlyre::voiceChord (root, quality)[(size_t) k];
                EXPECT_GE (note, 54);
                EXPECT_LE (note, 65);
                // Adding 120 keeps the left side non-negative before %, so the check passes only
                // when the note lies a chord interval above the root in some octave.
                EXPECT_EQ ((note - root - starlyre::intervals (quality)[(size_t) k] + 120) % 12, 0);
            }
}

struct StringCase
{
    int string, octave, expected;
};

class StringTuning : public ::testing::TestWithParam<StringCase>
{
};

TEST_P (StringTuning, FollowsTheFMajorVoicing)
{
    const auto& c = GetParam();
    const Notes fMajor { 65, 57, 60, 0 };
    EXPECT_EQ (starlyre::stringNote (fMajor, c.string, c.octave), c.expected);
}

// The table expects string s to use chord note s mod 3, raised by s / 3 octaves plus the octave
// setting. So string 5 gives 60 + 12 = 72 and string 12 gives 65 + 48 = 113. Octave settings
// beyond ±1 clamp to ±1, and strings outside 0..12 clamp to 0 or 12.
INSTANTIATE_TEST_SUITE_P (Table,
                          StringTuning,
                          ::testing::Values (StringCase { 0, 0, 65 },
                                             StringCase { 1, 0, 57 },
                                             StringCase { 5, 0, 72 },
                                             StringCase { 12, 0, 113 },
                                             StringCase { 12, 1, 125 },
                                             StringCase { 12, 7, 125 },
                                             StringCase { 0, -1, 53 },
                                             StringCase { 0, -5, 53 },
                                             StringCase { -4, 0, 65 },
                                             StringCase { 20, 0, 113 }));

TEST (StringTuning, ClampsIntoTheMidiRange)
{
    const Notes high { 120, 121, 122, 0 };
    // 120 + 48 + 12 = 180 is clamped to 127, and 2 − 12 = −10 is clamped to 0.
    EXPECT_EQ (starlyre::stringNote (high, 12, 1), 127);
    const Notes low { 2, 3, 4, 0 };
    EXPECT_EQ (starlyre::stringNote (low, 0, -1), 0);
}

TEST (ChordName, JoinsRootAndSuffix)
{
    // Unlike voiceChord, chordName clamps the root rather than wrapping it: 15 gives B and −2
    // gives C. Types 9 and −1 clamp as well.
    EXPECT_EQ (starlyre::chordName (10, 4), "Bbm7");
    EXPECT_EQ (starlyre::chordName (0, 0), "C");
    EXPECT_EQ (starlyre::chordName (6, 5), "F#dim7");
    EXPECT_EQ (starlyre::chordName (15, 9), "Baug");
    EXPECT_EQ (starlyre::chordName (-2, -1), "C");
}
} // namespace
