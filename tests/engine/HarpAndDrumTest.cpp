/*
 * Checks how the synth starts, steals, sustains, damps and crossfades harp strings, and how it
 * triggers, chokes, steals and pitches drum voices, by calling harp, drum, allOff and render and
 * then reading voice state through SynthProbe. Most tests use the PreparedSynth fixture, whose
 * renderFor advances the synth by a number of samples at 48 kHz. The clap, pitch and noise tests
 * build their own Synth so they can choose the sample rate. The tests expect 40 harp slots and 16
 * drum slots, filled in call order from slot 0, so each expected slot index follows from the order
 * of the calls.
 */
#include "EngineFixture.h"

#include <cmath>
#include <limits>

namespace
{
using starlyre::Synth;
using starlyre::SynthProbe;

// Non-finite velocities are used to check that a call is rejected rather than clamped.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

using HarpStrings = PreparedSynth;

// Velocity zero, negative, NaN or infinite, and notes 128 and -1, are each rejected, so none of
// the 40 harp slots becomes active.
TEST_F (HarpStrings, UnplayableCallsChangeNothing)
{
    for (const auto& call : { std::pair { 60, 0.0f }, std::pair { 60, -0.5f }, std::pair { 60, nan }, std::pair { 60, inf },
                              std::pair { 128, 0.5f }, std::pair { -1, 0.5f } })
        synth.harp (call.first, call.second);
    for (int k = 0; k < 40; ++k)
        EXPECT_FALSE (SynthProbe::harp (synth, k).active);
}

// One pluck with the gain and the left and right pans it is expected to produce in slot 0.
struct HarpStart
{
    int note;
    float velocity, gain, panLeft, panRight;
};

class HarpPluck : public PreparedSynth, public ::testing::WithParamInterface<HarpStart>
{
};

TEST_P (HarpPluck, SetsGainAndPitchDependentPan)
{
    const auto& c = GetParam();
    synth.harp (c.note, c.velocity);
    const auto v = SynthProbe::harp (synth, 0);
    EXPECT_TRUE (v.active);
    EXPECT_NEAR (v.gain, c.gain, 1.0e-6f);
    EXPECT_NEAR (v.panLeft, c.panLeft, 1.0e-4f);
    EXPECT_NEAR (v.panRight, c.panRight, 1.0e-4f);
}

// Note 66 sits at the centre (0.7071 on both sides). Lower notes lean left and higher notes lean
// right, and the squares of each pan pair sum to about 1. Notes 35 and 0 give the same pans, as do
// 97 and 127, so the pitch-dependent pan stops changing outside that range. Velocity 2 is clamped
// to gain 1, and velocity 0.5 gives about 0.607, so harp gain is not linear in velocity, unlike
// the drum gain tested below.
INSTANTIATE_TEST_SUITE_P (Table,
                          HarpPluck,
                          ::testing::Values (HarpStart { 66, 1.0f, 1.0f, 0.7071f, 0.7071f },
                                             HarpStart { 60, 2.0f, 1.0f, 0.7301f, 0.6834f },
                                             HarpStart { 60, 0.0001f, 0.0069183f, 0.7301f, 0.6834f },
                                             HarpStart { 54, 0.5f, 0.6070974f, 0.7523f, 0.6588f },
                                             HarpStart { 35, 1.0f, 1.0f, 0.8185f, 0.5745f },
                                             HarpStart { 0, 1.0f, 1.0f, 0.8185f, 0.5745f },
                                             HarpStart { 97, 1.0f, 1.0f, 0.5745f, 0.8185f },
                                             HarpStart { 127, 1.0f, 1.0f, 0.5745f, 0.8185f }));

// At 8 kHz an increment of 0.5 would be the Nyquist limit. Note 127 is held to 0.44, which is 3520
// Hz at this rate.
TEST_F (HarpStrings, HighNotesAreCappedBelowNyquist)
{
    synth.prepare (8000.0, 64);
    synth.harp (127, 1.0f);
    EXPECT_DOUBLE_EQ (SynthProbe::harp (synth, 0).increment, 0.44);
}

// Slot 17 gets velocity 0.2 and every other slot gets 0.9, so slot 17 is the quietest voice when
// all 40 are busy.
TEST_F (HarpStrings, AFortyFirstPluckStealsTheQuietestVoice)
{
    for (int k = 0; k < 40; ++k)
        synth.harp (40 + k, k == 17 ? 0.2f : 0.9f);
    // The 64 rendered samples give every voice some output and age before the steal.
    renderFor (64);
    synth.harp (100, 1.0f);
    for (int k = 0; k < 40; ++k)
        EXPECT_TRUE (SynthProbe::harp (synth, k).active);
    // The stolen slot restarts at age 0 with the new pluck's gain and is not freed first.
    const auto stolen = SynthProbe::harp (synth, 17);
    EXPECT_EQ (stolen.age, 0u);
    EXPECT_FLOAT_EQ (stolen.gain, 1.0f);
    // Its former output lives on as a declick that dies away within a few milliseconds.
    EXPECT_GT (std::abs (stolen.declickLeft) + std::abs (stolen.declickRight), 0.0f);
    // 960 samples is 20 ms at 48 kHz, by which time the carried-over output has fallen by more
    // than 10,000 times.
    renderFor (960);
    const auto later = SynthProbe::harp (synth, 17);
    EXPECT_LT (std::abs (later.declickLeft), 1.0e-4f * std::abs (stolen.declickLeft));
    EXPECT_LT (std::abs (later.declickRight), 1.0e-4f * std::abs (stolen.declickRight));
}

TEST_F (HarpStrings, RingsForTheSustainTimeThenFreesItsVoice)
{
    starlyre::SoundSettings settings;
    settings.sustain = 1.4f;
    synth.harp (60, 1.0f);
    renderFor (67200, settings); // 1.4 s
    // At the sustain time the level has fallen to 0.001, a drop of 60 dB, so sustain sets the 60
    // dB decay time.
    EXPECT_NEAR (SynthProbe::harp (synth, 0).level, 0.001f, 0.00002f);
    renderFor (44600, settings); // 2.329 s in all
    // The voice is freed only once its level crosses the idle threshold, which happens between
    // 2.329 s and 2.3375 s.
    EXPECT_TRUE (SynthProbe::harp (synth, 0).active);
    renderFor (400, settings);
    EXPECT_FALSE (SynthProbe::harp (synth, 0).active);
}

// allOff(false) marks every slot as released, including harp slot 39, which was never plucked. The
// release multipliers then bring the played voices to idle within 0.2 s.
TEST_F (HarpStrings, DampingFadesEveryVoiceQuickly)
{
    synth.harp (60, 1.0f);
    synth.drum (3, 1.0f);
    synth.bass (40, 1.0f);
    renderFor (100);
    synth.allOff (false);
    EXPECT_TRUE (SynthProbe::harp (synth, 0).released);
    EXPECT_TRUE (SynthProbe::harp (synth, 39).released);
    EXPECT_TRUE (SynthProbe::drum (synth, 0).released);
    EXPECT_TRUE (SynthProbe::bass (synth, 0).released);
    renderFor (9600); // 0.2 s
    EXPECT_FALSE (SynthProbe::harp (synth, 0).active);
    EXPECT_FALSE (SynthProbe::drum (synth, 0).active);
    EXPECT_FALSE (SynthProbe::bass (synth, 0).active);
}

// Voice 0 is the default type and voice 2 is the one the crossfade moves to. The same string keeps
// sounding across the switch.
TEST_F (HarpStrings, ChangingTheVoiceCrossfadesWithoutRestarting)
{
    starlyre::SoundSettings classic;
    auto glass = classic;
    glass.voice = 2;
    synth.harp (60, 1.0f);
    const auto before = renderFor (480, classic);
    const auto ageBefore = SynthProbe::harp (synth, 0).age;

    const auto during = renderFor (480, glass);
    EXPECT_EQ (SynthProbe::voiceType (synth), 2);
    // The crossfade rises by 1/960 per sample at 48 kHz (20 ms), so after 480 samples it is at
    // 0.5.
    EXPECT_NEAR (SynthProbe::voiceCrossfade (synth), 0.5f, 1.0e-4f);
    // The age keeps counting through the switch, which shows the string was not restarted.
    EXPECT_EQ (SynthProbe::harp (synth, 0).age, ageBefore + 480);
    // No jump at the switch: the step is no larger than the signal's ordinary slope.
    float largestStep = 0.0f;
    for (size_t i = 1; i < before.left.size(); ++i)
        largestStep = std::max (largestStep, std::abs (before.left[i] - before.left[i - 1]));
    EXPECT_LT (std::abs (during.left[0] - before.left.back()), 1.5f * largestStep);

    // With 480 + 490 = 970 samples, the crossfade has passed 960 and is held at 1.
    renderFor (490, glass);
    EXPECT_FLOAT_EQ (SynthProbe::voiceCrossfade (synth), 1.0f);
}

using DrumVoices = PreparedSynth;

// Instruments 8 and -1 are outside the kit, and velocities 0, NaN and -inf are rejected, so all 16
// slots stay idle.
TEST_F (DrumVoices, UnplayableHitsChangeNothing)
{
    for (const auto& call : { std::pair { 8, 0.9f }, std::pair { -1, 0.9f }, std::pair { 0, 0.0f }, std::pair { 0, nan },
                              std::pair { 0, -inf } })
        synth.drum (call.first, call.second);
    for (int k = 0; k < 16; ++k)
        EXPECT_FALSE (SynthProbe::drum (synth, k).active);
}

// Each hit lands in the next free slot. Velocity 5 is clamped to 1 and 0.0001 is raised to 0.001,
// while 0.6 passes through unchanged.
TEST_F (DrumVoices, VelocityIsLinearAndClamped)
{
    synth.drum (0, 5.0f);
    synth.drum (0, 0.0001f);
    synth.drum (0, 0.6f);
    EXPECT_FLOAT_EQ (SynthProbe::drum (synth, 0).gain, 1.0f);
    EXPECT_FLOAT_EQ (SynthProbe::drum (synth, 1).gain, 0.001f);
    EXPECT_FLOAT_EQ (SynthProbe::drum (synth, 2).gain, 0.6f);
}

// Slot 0 holds instrument 3 and slot 1 holds instrument 0. The instrument 2 hit goes to slot 2 and
// releases only the instrument 3 voice.
TEST_F (DrumVoices, AClosedHatChokesTheOpenHatOnly)
{
    synth.drum (3, 0.9f);
    synth.drum (0, 0.9f);
    renderFor (100);
    synth.drum (2, 0.6f);
    EXPECT_TRUE (SynthProbe::drum (synth, 0).released);
    EXPECT_FALSE (SynthProbe::drum (synth, 1).released);
    const float levelAtChoke = SynthProbe::drum (synth, 0).level;
    // 2640 samples is 55 ms at 48 kHz. In that time the short release takes the choked voice down
    // to 1/1000 of its level at the choke.
    renderFor (2640);
    EXPECT_NEAR (SynthProbe::drum (synth, 0).level / levelAtChoke, 0.001f, 0.0001f);

    // Slots 0 to 2 are still busy, so this hit lands in slot 3. It starts unreleased because only
    // a new instrument 2 hit chokes.
    synth.drum (3, 0.9f);
    EXPECT_FALSE (SynthProbe::drum (synth, 3).released);
}

// Slot 5 holds the only instrument 2 voice. The 10-sample gaps let the levels separate before the
// seventeenth hit.
TEST_F (DrumVoices, ASeventeenthHitTakesTheQuietestVoice)
{
    for (int k = 0; k < 16; ++k)
    {
        synth.drum (k == 5 ? 2 : 0, 0.9f); // the closed hat decays fastest
        renderFor (10);
    }
    synth.drum (1, 0.9f);
    EXPECT_EQ (SynthProbe::drum (synth, 5).instrument, 1);
    EXPECT_EQ (SynthProbe::drum (synth, 5).age, 0u);
}

// A sample rate with the expected ages of the clap's second and third bursts.
struct ClapCase
{
    double rate;
    std::uint64_t second, third;
};

class ClapBursts : public ::testing::TestWithParam<ClapCase>
{
};

// The test renders one sample at a time and records the age before each sample in which the click
// envelope rose.
TEST_P (ClapBursts, RetriggerAtElevenAndTwentyTwoMilliseconds)
{
    const auto& c = GetParam();
    Synth synth;
    synth.prepare (c.rate, 512);
    synth.drum (5, 1.0f);
    std::vector<float> left (2000), right (2000);
    std::vector<std::uint64_t> bursts;
    float previous = 1.0f;
    for (int i = 0; i < 1200; ++i)
    {
        const auto before = SynthProbe::drum (synth, 0);
        synth.render (left.data(), right.data(), i, 1, {});
        // The click envelope decays each sample after it was set, so a burst shows as a rise.
        const float click = SynthProbe::drum (synth, 0).click;
        // The first sample counts as the initial burst, because there is no earlier click value to
        // compare against.
        if (i == 0 || click > previous)
            bursts.push_back (before.age);
        previous = click;
    }
    EXPECT_EQ (bursts, (std::vector<std::uint64_t> { 0, c.second, c.third }));
}

// The retrigger ages come from rate × 0.011 and rate × 0.022, truncated. At 48 kHz these are 528
// and 1056. At 44.1 kHz they are 485.1 and 970.2, giving 485 and 970.
INSTANTIATE_TEST_SUITE_P (Table, ClapBursts, ::testing::Values (ClapCase { 48000.0, 528, 1056 }, ClapCase { 44100.0, 485, 970 }));

struct PitchCase
{
    double rate;
    int instrument;
    double startHz;
};

class DrumPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P (DrumPitch, StartsAtTheSweptFrequencyScaledForLowRates)
{
    const auto& c = GetParam();
    Synth synth;
    synth.prepare (c.rate, 512);
    synth.drum (c.instrument, 1.0f);
    std::array<float, 1> left {}, right {};
    synth.render (left.data(), right.data(), 0, 1, {});
    // After one sample phase1 holds frequency × step / rate, so multiplying by the rate recovers
    // the scaled start frequency.
    EXPECT_NEAR (SynthProbe::drum (synth, 0).phase1 * c.rate, c.startHz, 1.0e-6);
}

// At 48 kHz and 44.1 kHz, 0.4 × rate / 14011 is above 1, so the frequencies are unscaled. At 32
// kHz the factor is 12800 / 14011, about 0.914, and every frequency is scaled by it.
INSTANTIATE_TEST_SUITE_P (Table,
                          DrumPitch,
                          ::testing::Values (PitchCase { 48000.0, 0, 133.0 },
                                             PitchCase { 48000.0, 6, 188.0 },
                                             PitchCase { 44100.0, 1, 178.0 },
                                             PitchCase { 32000.0, 1, 178.0 * 12800.0 / 14011.0 },
                                             PitchCase { 32000.0, 2, 3197.0 * 12800.0 / 14011.0 }));

TEST_F (DrumVoices, TheKickSweepsDownTowardFiftyOneHertz)
{
    synth.drum (0, 1.0f);
    // 864 samples is 18 ms at 48 kHz. After that time the sweep multiplier has shrunk to about
    // e^-1.
    renderFor (864); // 18 ms: one time constant
    EXPECT_NEAR (SynthProbe::drum (synth, 0).sweep, std::exp (-1.0f), 1.0e-3f);
}

// Three instrument 7 hits fill slots 0 to 2. In one sample, each voice draws the next value from
// the single shared noise generator, in slot order. Because the expected values are fixed, the
// generator must start from the same state after every prepare.
TEST (DrumNoise, AllVoicesShareOneSequenceFromAFixedSeed)
{
    Synth synth;
    synth.prepare (48000.0, 512);
    for (int k = 0; k < 3; ++k)
        synth.drum (7, 1.0f);
    std::array<float, 1> left {}, right {};
    synth.render (left.data(), right.data(), 0, 1, {});
    // After one sample each high-pass state holds coefficient * its noise value.
    const float coefficient = SynthProbe::noiseHighpass (synth, 7);
    // noiseLow starts at zero, so one update leaves it at coefficient × noise, and dividing by the
    // coefficient recovers the noise value.
    EXPECT_NEAR (SynthProbe::drum (synth, 0).noiseLow / coefficient, -0.59315f, 1.0e-5f);
    EXPECT_NEAR (SynthProbe::drum (synth, 1).noiseLow / coefficient, 0.12691f, 1.0e-5f);
    EXPECT_NEAR (SynthProbe::drum (synth, 2).noiseLow / coefficient, -0.62776f, 1.0e-5f);
}
} // namespace
