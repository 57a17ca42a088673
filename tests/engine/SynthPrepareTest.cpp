#include "SynthProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using starlyre::Synth;
using starlyre::SynthProbe;

struct RateCase
{
    double requested, expected;
    std::array<std::size_t, 6> combs;
    std::array<std::size_t, 2> allpasses;
};

class PrepareRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (PrepareRates, ClampsTheRateAndSizesOddDelayLines)
{
    const auto& c = GetParam();
    Synth synth;
    synth.prepare (c.requested, 512);
    EXPECT_EQ (SynthProbe::sampleRate (synth), c.expected);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (SynthProbe::combLength (synth, k), c.combs[(size_t) k]) << "comb " << k;
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ (SynthProbe::allpassLength (synth, k), c.allpasses[(size_t) k]) << "allpass " << k;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          PrepareRates,
                          ::testing::Values (RateCase { 48000.0, 48000.0, { 1493, 1761, 1983, 2097, 2453, 2847 }, { 255, 341 } },
                                             RateCase { 44100.0, 44100.0, { 1371, 1619, 1821, 1927, 2253, 2615 }, { 233, 313 } },
                                             RateCase { 0.0, 8000.0, { 249, 293, 331, 349, 409, 475 }, { 43, 57 } },
                                             RateCase { 1.0e6, 384000.0, { 11943, 14093, 15859, 16781, 19623, 22771 }, { 2035, 2727 } },
                                             RateCase { std::nan (""), 48000.0, { 1493, 1761, 1983, 2097, 2453, 2847 }, { 255, 341 } }));

struct CoefficientCase
{
    double rate;
    SynthProbe::Coefficients expected;
    float kickDecay, kickHighpass, closedHatLowpass;
};

class PrepareCoefficients : public ::testing::TestWithParam<CoefficientCase>
{
};

TEST_P (PrepareCoefficients, MatchTheirTimeConstants)
{
    const auto& c = GetParam();
    Synth synth;
    synth.prepare (c.rate, 256);
    const auto got = SynthProbe::coefficients (synth);
    const float tolerance = 1.0e-7f;
    using C = SynthProbe::Coefficients;
    for (auto field : { &C::smooth, &C::chordAttack, &C::chordRelease, &C::glide, &C::brightness, &C::bassDecay, &C::shortRelease,
                        &C::harpRelease, &C::declick, &C::bassBend, &C::drumSweep, &C::drumClick, &C::dcPole })
        EXPECT_NEAR (got.*field, c.expected.*field, tolerance);
    EXPECT_NEAR (SynthProbe::drumDecay (synth, 0), c.kickDecay, tolerance);
    EXPECT_NEAR (SynthProbe::noiseHighpass (synth, 0), c.kickHighpass, tolerance);
    EXPECT_NEAR (SynthProbe::noiseLowpass (synth, 2), c.closedHatLowpass, tolerance);
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    PrepareCoefficients,
    ::testing::Values (CoefficientCase { 44100.0,
                                         { 0.00113314435f, 0.00188786049f, 0.999217114f, 0.00377215697f, 0.998695531f,
                                           0.999791171f, 0.997156080f, 0.998695531f, 0.988726163f, 0.998741030f, 0.998741030f,
                                           0.992938880f, 0.999145510f },
                                         0.999627121f, 0.00568282560f, 0.775974748f },
                       CoefficientCase { 48000.0,
                                         { 0.00104112432f, 0.00173460494f, 0.999280701f, 0.00346620103f, 0.998801456f,
                                           0.999808136f, 0.997386846f, 0.998801456f, 0.989637399f, 0.998843262f, 0.998843262f,
                                           0.993510730f, 0.999214910f },
                                         0.999657412f, 0.00522230387f, 0.747020491f }));

TEST (PrepareCoefficients, NoiseBandStaysBelowNyquistAtLowRates)
{
    Synth synth;
    synth.prepare (16000.0, 64);
    // 10.5 kHz is limited to 0.4 * 16 kHz.
    EXPECT_NEAR (SynthProbe::noiseLowpass (synth, 2), 0.918997408f, 1.0e-7f);
}

TEST (Prepare, SilencesEverythingAndRestartsTheSmoothing)
{
    Synth synth;
    synth.prepare (48000.0, 512);
    synth.harp (60, 1.0f);
    synth.drum (0, 1.0f);
    synth.bass (40, 1.0f);
    synth.setChord ({ 60, 64, 67, 0 }, 3, true);
    std::array<float, 64> left {}, right {};
    synth.render (left.data(), right.data(), 0, 64, {});

    synth.prepare (44100.0, 512);
    EXPECT_FALSE (SynthProbe::harp (synth, 0).active);
    EXPECT_FALSE (SynthProbe::drum (synth, 0).active);
    EXPECT_FALSE (SynthProbe::bass (synth, 0).active);
    EXPECT_FALSE (SynthProbe::chord (synth, 0).gate);
    EXPECT_EQ (SynthProbe::chord (synth, 0).note, -1);

    // The first render after prepare takes the settings without a ramp.
    starlyre::SoundSettings quiet;
    quiet.chordLevel = 0.9f;
    synth.render (left.data(), right.data(), 0, 1, quiet);
    EXPECT_NEAR (SynthProbe::smoothChordLevel (synth), 0.9f, 1.0e-7f);
}
} // namespace
