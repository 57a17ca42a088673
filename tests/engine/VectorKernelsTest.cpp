#include "engine/Chords.h"
#include "engine/VectorKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace starlyre::kernels;

/** The engine's sine table in the three layouts the kernels read. */
struct Tables
{
    Tables()
    {
        for (int i = 0; i <= 4096; ++i)
            value[(size_t) i] = (float) std::sin (6.283185307179586 * i / 4096.0);
        for (size_t i = 0; i < 4096; ++i)
        {
            step[i] = value[i + 1] - value[i];
            pairs[2 * i] = value[i];
            pairs[2 * i + 1] = step[i];
        }
    }

    SineTables view() const { return { pairs.data() }; }

    std::array<float, 4097> value {};
    std::array<float, 4096> step {};
    alignas (8) std::array<float, 8192> pairs {};
};

const Tables tables;

TEST (VectorKernels, TableReadsLerpTheTableAtHarmonicsAndWrapWholeCycles)
{
    alignas (32) std::array<double, 16> phases { 0.0,    0.5 / 4096, 0.99981, 0.9999997, 0.25,   0.33333333, 0.5, 0.7,
                                                 0.125,  0.0625,     0.1,     0.003,     0.9375, 0.75,       0.6, 0.999 };
    alignas (32) std::array<float, 16> values {};
    for (auto read : { portableKernels().read, avx2Kernels().read })
        for (const double harmonic : { 1.0, 3.0, 7.0 })
        {
            const double scale = 4096.0 * harmonic;
            read (tables.view(), phases.data(), scale, values.data(), 16);
            for (size_t i = 0; i < phases.size(); ++i)
            {
                const double position = phases[i] * scale;
                const double cycle = std::fmod (position, 4096.0);
                const auto entry = (size_t) cycle;
                const auto t = (float) (cycle - (double) entry);
                EXPECT_EQ (values[i], tables.value[entry] + t * tables.step[entry]) << phases[i] << " x " << harmonic;
                EXPECT_NEAR (values[i], std::sin (6.283185307179586 * harmonic * phases[i]), 4.0e-7) << phases[i] << " x " << harmonic;
            }
        }
}

/** A bank of strings in random states, some fading harmonics and the Glass partial; 13 strings, so the last
    group of lanes is only partly filled. Careful strings: some declicking, some in their attack, one about to
    fall idle. Others keep the promise that they need none of that care. */
StringBank randomStrings (bool careful)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    StringBank bank;
    bank.strings = starlyre::stringCount;
    for (int k = 0; k < 16; ++k)
    {
        const bool silent = k >= bank.strings;
        const double inc = 0.002 + 0.2 * unit (random);
        bank.increment[k] = inc;
        bank.partialIncrement[k] = 2.756 * inc;
        bank.careful[k] = careful ? 1 : 0;
        bank.age[k] = careful && k % 3 == 0 ? (double) (k * 7) : 5000.0; // some still in their attack
        bank.levelMul[k] = 0.9995f;
        bank.gain[k] = silent ? 0.0f : 0.3f + 0.5f * (float) unit (random);
        bank.panLeft[k] = 0.7f;
        bank.panRight[k] = 0.71f;
        bank.fade2[k] = 1.0f;
        bank.fade3[k] = k % 4 == 0 ? 0.5f : 1.0f;
        bank.fade5[k] = k % 4 == 1 ? 0.0f : 1.0f;
        bank.fade7[k] = k % 2 == 0 ? 0.0f : 1.0f;
        bank.glassLimit[k] = 0.2f + (float) unit (random);
        bank.partialGain[k] = 2.756 * inc < 0.4 ? 0.035f : 0.0f;
        bank.phase[k] = unit (random);
        bank.partialPhase[k] = unit (random);
        bank.level[k] = careful && k == 5 ? 1.01f * idleLevel : 0.1f + (float) unit (random);
        bank.brightness[k] = 0.01f + (float) unit (random);
        bank.declickLeft[k] = careful && k % 3 == 1 ? 0.01f * (float) unit (random) : 0.0f;
        bank.declickRight[k] = careful && k % 3 == 1 ? -0.01f * (float) unit (random) : 0.0f;
    }
    return bank;
}

TEST (VectorKernels, BothBuildsRunStringsIdentically)
{
    if (! avx2Available())
        GTEST_SKIP() << "only the portable build runs here";

    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    alignas (32) std::array<float, chunkSize> tone {}, harpLevel {}, crossfade {};
    for (size_t i = 0; i < chunkSize; ++i)
    {
        tone[i] = unit (random);
        harpLevel[i] = unit (random);
        crossfade[i] = unit (random);
    }

    for (const bool careful : { true, false })
    for (const int count : { chunkSize, 37 })
        for (int type = 0; type < 3; ++type)
            for (int previous = 0; previous < 4; ++previous)
            {
                SCOPED_TRACE (testing::Message() << count << " samples, voice " << type << " from " << previous << (careful ? ", careful" : ""));
                StringBank portable = randomStrings (careful), wide = randomStrings (careful);
                alignas (32) std::array<float, chunkSize> left {}, right {}, wideLeft {}, wideRight {};
                const auto stretch = [&] (StringBank& bank, std::array<float, chunkSize>& l, std::array<float, chunkSize>& r) {
                    return HarpStretch { bank, tables.view(), tone.data(), harpLevel.data(), crossfade.data(), l.data(), r.data(), count, 0.9993f, 0.99f, 1.0 / 48000.0 };
                };
                portableKernels().harp[type][previous](stretch (portable, left, right));
                avx2Kernels().harp[type][previous](stretch (wide, wideLeft, wideRight));
                EXPECT_EQ (left, wideLeft);
                EXPECT_EQ (right, wideRight);
                EXPECT_NE (left[5], 0.0f);
                for (int k = 0; k < portable.strings; ++k)
                {
                    EXPECT_EQ (portable.phase[k], wide.phase[k]);
                    EXPECT_EQ (portable.partialPhase[k], wide.partialPhase[k]);
                    EXPECT_EQ (portable.level[k], wide.level[k]);
                    EXPECT_EQ (portable.brightness[k], wide.brightness[k]);
                    EXPECT_EQ (portable.lastLeft[k], wide.lastLeft[k]);
                    EXPECT_EQ (portable.sounding[k] != 0, wide.sounding[k] != 0);
                }
                if (careful)
                {
                    EXPECT_EQ (portable.sounding[5], 0) << "a string at the idle threshold falls idle";
                }
            }
}
} // namespace
