/*
 * Tests render's argument checks, its additive writes into a range of the buffers, and its bounds
 * and silence. It also checks that splitting a render into smaller calls or passing one shared
 * buffer gives the expected samples, and that volume and non-finite settings map to fixed values.
 * playEverything loads a Synth with a chord, one pluck per string, bass and all eight drums, so
 * that every render path is exercised. Several tests drive a second prepared Synth with the same
 * calls and compare its samples with those from the fixture's renderFor.
 */
#include "EngineFixture.h"

#include "engine/Chords.h"
#include "engine/DspMath.h"

#include <cmath>
#include <limits>

namespace
{
using starlyre::SoundSettings;
using starlyre::Synth;
using starlyre::SynthProbe;

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

/** Starts a chord, a full upward sweep, bass and a few drums. */
void playEverything (Synth& synth)
{
    const auto notes = starlyre::voiceChord (7, 2);
    synth.setChord (notes, 3, true);
    for (int s = 0; s < starlyre::stringCount; ++s)
        synth.harp (starlyre::stringNote (notes, s, 0), 0.8f);
    synth.bass (43, 0.9f);
    for (int d = 0; d < 8; ++d)
        synth.drum (d, 0.9f);
}

using Render = PreparedSynth;

// Each call is rejected: a count of zero or less, a negative start, a null buffer, or a start plus
// count that overflows int. The buffers keep 0.25 and harp slot 0 keeps its age and phase, so
// rejected calls advance nothing.
TEST_F (Render, InvalidCallsTouchNothing)
{
    playEverything (synth);
    const auto before = SynthProbe::harp (synth, 0);
    std::array<float, 16> left {}, right {};
    left.fill (0.25f);
    right.fill (0.25f);
    synth.render (left.data(), right.data(), 0, 0, {});
    synth.render (left.data(), right.data(), 0, -4, {});
    synth.render (left.data(), right.data(), -1, 4, {});
    synth.render (nullptr, right.data(), 0, 4, {});
    synth.render (left.data(), nullptr, 0, 4, {});
    synth.render (left.data(), right.data(), 8, std::numeric_limits<int>::max(), {});
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (left[i], 0.25f);
        EXPECT_EQ (right[i], 0.25f);
    }
    EXPECT_EQ (SynthProbe::harp (synth, 0).age, before.age);
    EXPECT_EQ (SynthProbe::harp (synth, 0).phase, before.phase);
}

TEST_F (Render, AddsIntoTheBuffersFromStart)
{
    playEverything (synth);
    std::vector<float> left (300, 1.0f), right (300, -1.0f);
    // Only indices 100 to 249 change. Values are added to the buffer's contents rather than
    // written over them.
    synth.render (left.data(), right.data(), 100, 150, {});
    for (size_t i : { 0, 99, 250, 299 })
    {
        EXPECT_EQ (left[i], 1.0f);
        EXPECT_EQ (right[i], -1.0f);
    }
    float moved = 0.0f;
    for (size_t i = 100; i < 250; ++i)
        moved += std::abs (left[i] - 1.0f);
    EXPECT_GT (moved, 0.0f);
}

TEST_F (Render, AChordAndASweepAreAudibleFiniteAndBounded)
{
    playEverything (synth);
    const auto out = renderFor (48000);
    float peak = 0.0f;
    double energy = 0.0;
    for (size_t i = 0; i < out.left.size(); ++i)
        for (float x : { out.left[i], out.right[i] })
        {
            ASSERT_TRUE (std::isfinite (x));
            peak = std::max (peak, std::abs (x));
            energy += (double) x * x;
        }
    EXPECT_GT (peak, 0.05f);
    EXPECT_LE (peak, 0.98f);
    // This divides by 96000, the number of samples across both channels in one second, giving the
    // mean square.
    EXPECT_GT (energy / 96000.0, 1.0e-5);
}

TEST_F (Render, SplittingACallGivesTheSameOutput)
{
    Synth other;
    other.prepare (48000.0, 512);
    playEverything (synth);
    playEverything (other);
    SoundSettings settings;
    settings.voice = 2;
    settings.space = 0.7f;
    const auto whole = renderFor (4096, settings);

    std::vector<float> left (4096), right (4096);
    int done = 0;
    // The pieces add up to 4096 and several do not line up with the 512-sample block. Exact
    // equality shows that the call boundaries do not affect the output.
    for (int piece : { 1, 7, 64, 511, 1000, 2513 })
    {
        other.render (left.data(), right.data(), done, piece, settings);
        done += piece;
    }
    ASSERT_EQ (done, 4096);
    EXPECT_EQ (left, whole.left);
    EXPECT_EQ (right, whole.right);
}

TEST_F (Render, OneSharedBufferReceivesTheAverage)
{
    Synth other;
    other.prepare (48000.0, 512);
    playEverything (synth);
    playEverything (other);
    const auto stereo = renderFor (1024);
    std::vector<float> mono (1024);
    // Passing the same buffer twice gets the channel average added once.
    other.render (mono.data(), mono.data(), 0, 1024, {});
    for (size_t i = 0; i < mono.size(); ++i)
        EXPECT_NEAR (mono[i], (stereo.left[i] + stereo.right[i]) * 0.5f, 1.0e-7f);
}

TEST_F (Render, SilenceDecaysToExactZeros)
{
    playEverything (synth);
    SoundSettings settings;
    settings.space = 1.0f;
    settings.chordLevel = 0.0f;
    synth.setChord ({}, 0, true);
    renderFor (10 * 48000, settings); // the ambience needs about 8 s to fall 400 dB
    const auto tail = renderFor (4800, settings);
    for (size_t i = 0; i < tail.left.size(); ++i)
    {
        ASSERT_EQ (tail.left[i], 0.0f);
        ASSERT_EQ (tail.right[i], 0.0f);
    }
    // The chord level glides all the way to an exact zero, not just near it.
    EXPECT_EQ (SynthProbe::smoothChordLevel (synth), 0.0f);
}

TEST_F (Render, DecayingStatesEndAtZeroRatherThanDenormals)
{
    SoundSettings settings;
    settings.sustain = 8.0f;
    synth.harp (60, 1.0f);
    synth.drum (3, 1.0f);
    renderFor (64, settings);
    settings.drumLevel = 0.0f; // the smoothed level now glides toward zero
    renderFor (24000, settings); // 0.5 s: the clap-style click envelope has long passed 1e-20
    EXPECT_EQ (SynthProbe::drum (synth, 0).click, 0.0f);
    renderFor (72000, settings); // 2 s: the brightness has passed 1e-20
    EXPECT_TRUE (SynthProbe::harp (synth, 0).active);
    EXPECT_EQ (SynthProbe::harp (synth, 0).brightness, 0.0f);
    EXPECT_NE (std::fpclassify (SynthProbe::smoothDrumLevel (synth)), FP_SUBNORMAL);
    EXPECT_EQ (SynthProbe::smoothDrumLevel (synth), 0.0f);
}

TEST_F (Render, LevelChangesRampButTheFirstCallDoesNot)
{
    SoundSettings settings;
    settings.volume = 0.0f;
    renderFor (1, settings);
    EXPECT_FLOAT_EQ (SynthProbe::smoothMaster (synth), 1.0f);
    settings.volume = -60.0f;
    renderFor (960, settings); // one 20 ms time constant
    // After one time constant the value is the target plus e^-1 of the remaining gap, 0.001 +
    // 0.999 × e^-1.
    EXPECT_NEAR (SynthProbe::smoothMaster (synth), 0.001f + 0.999f * std::exp (-1.0f), 1.0e-3f);
}

struct VolumeCase
{
    float volume, gain;
};

class MasterVolume : public PreparedSynth, public ::testing::WithParamInterface<VolumeCase>
{
};

TEST_P (MasterVolume, MapsDecibelsToAGain)
{
    SoundSettings settings;
    settings.volume = GetParam().volume;
    renderFor (1, settings);
    EXPECT_NEAR (SynthProbe::smoothMaster (synth), GetParam().gain, 1.0e-6f);
}

// Volume is clamped to the range −60 to 6 dB, giving gains 0.001 to about 1.995. NaN and −inf fall
// back to −12 dB, which is about 0.2512, and −20 dB gives 0.1.
INSTANTIATE_TEST_SUITE_P (Table,
                          MasterVolume,
                          ::testing::Values (VolumeCase { 10.0f, 1.9952623f },
                                             VolumeCase { 6.0f, 1.9952623f },
                                             VolumeCase { -70.0f, 0.001f },
                                             VolumeCase { -60.0f, 0.001f },
                                             VolumeCase { nan, 0.25118864f },
                                             VolumeCase { -inf, 0.25118864f },
                                             VolumeCase { -20.0f, 0.1f }));

TEST_F (Render, NonFiniteSettingsFallBackToDefaults)
{
    Synth other;
    other.prepare (48000.0, 512);
    playEverything (synth);
    playEverything (other);
    // Each non-finite field of broken must behave exactly like the matching field of fallback, and
    // voice 7 must behave like voice 2.
    SoundSettings broken { 7, nan, inf, nan, -inf, nan, inf, nan, nan };
    SoundSettings fallback { 2, 0.5f, 1.4f, 0.3f, 0.65f, 0.35f, 0.32f, 0.15f, -12.0f };
    const auto got = renderFor (2048, broken);
    std::vector<float> left (2048), right (2048);
    other.render (left.data(), right.data(), 0, 2048, fallback);
    EXPECT_EQ (got.left, left);
    EXPECT_EQ (got.right, right);
}

TEST_F (Render, WithoutSpaceTheAmbienceStillListens)
{
    Synth dry;
    dry.prepare (48000.0, 512);
    SoundSettings settings;
    settings.space = 0.0f;
    synth.harp (60, 1.0f);
    synth.allOff (false);
    // At 48 kHz, 14400 samples is 0.3 s. With space at 0 the ambience has still been fed the
    // string's sound during that time.
    renderFor (14400, settings); // the string is gone, the ambience keeps its tail
    EXPECT_FALSE (SynthProbe::harp (synth, 0).active);

    settings.space = 1.0f;
    const auto tail = renderFor (9600, settings);
    float peak = 0.0f;
    for (float x : tail.left)
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 1.0e-5f);
}

struct ClipCase
{
    float in, out;
};

class SoftClip : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P (SoftClip, BendsLoudSamplesBelowPointNineEight)
{
    EXPECT_NEAR (starlyre::dsp::softClip (GetParam().in), GetParam().out, 1.0e-5f);
}

// 0.9 bends to 0.82 + 0.16 × tanh(0.5), about 0.89394. Huge inputs approach ±0.98, and NaN and
// infinity give 0.
INSTANTIATE_TEST_SUITE_P (Table,
                          SoftClip,
                          ::testing::Values (ClipCase { 0.5f, 0.5f },
                                             ClipCase { 0.82f, 0.82f },
                                             ClipCase { 0.9f, 0.89394f },
                                             ClipCase { -0.9f, -0.89394f },
                                             ClipCase { -3.0f, -0.98f },
                                             ClipCase { 1.0e30f, 0.98f },
                                             ClipCase { nan, 0.0f },
                                             ClipCase { inf, 0.0f }));

} // namespace
