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

    SineTables view() const { return { value.data(), step.data(), pairs.data() }; }

    std::array<float, 4097> value {};
    std::array<float, 4096> step {};
    alignas (8) std::array<float, 8192> pairs {};
};

const Tables tables;

std::vector<Mixer> everyMixer (Mixer (*build) (int, int, bool) noexcept)
{
    std::vector<Mixer> mixers;
    for (int type = 0; type < 3; ++type)
    {
        mixers.push_back (build (type, 0, false));
        for (int previous = 0; previous < 3; ++previous)
            mixers.push_back (build (type, previous, true));
    }
    return mixers;
}

TEST (VectorKernels, TableReadsLerpTheTableAndWrapWholeCycles)
{
    alignas (32) std::array<double, 16> positions { 0.0,    0.5,    4095.25, 4095.999, 4096.0, 4096.5, 8192.0 + 1024.0, 28671.75,
                                                    1024.0, 2048.0, 3072.0,  12.125,   700.3,  4000.9, 20480.0,         123456.0 };
    alignas (32) std::array<float, 16> values {};
    for (auto read : { portableReader(), avx2Reader() })
    {
        read (tables.view(), positions.data(), values.data(), 16);
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const double cycle = std::fmod (positions[i], 4096.0);
            const auto entry = (size_t) cycle;
            const auto t = (float) (cycle - (double) entry);
            EXPECT_EQ (values[i], tables.value[entry] + t * tables.step[entry]) << positions[i];
            EXPECT_NEAR (values[i], std::sin (6.283185307179586 * positions[i] / 4096.0), 4.0e-7) << positions[i];
        }
    }
}

TEST (VectorKernels, BothBuildsMixAStringIdentically)
{
    if (! avx2Available())
        GTEST_SKIP() << "only the portable build runs here";

    std::mt19937 random (7);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    StringStretch stretch {};
    alignas (32) std::array<float, chunkSize> tone {}, harpLevel {}, crossfade {};
    for (int i = 0; i < chunkSize; ++i)
    {
        stretch.phase[i] = unit (random);
        stretch.partialPhase[i] = unit (random);
        stretch.level[i] = (float) unit (random);
        stretch.attack[i] = (float) unit (random);
        stretch.brightness[i] = (float) unit (random);
        stretch.declickLeft[i] = (float) unit (random) * 0.01f;
        stretch.declickRight[i] = (float) unit (random) * 0.01f;
        tone[(size_t) i] = (float) unit (random);
        harpLevel[(size_t) i] = (float) unit (random);
        crossfade[(size_t) i] = (float) unit (random);
    }
    // Low enough for every harmonic and the Glass partial; then one where they fade.
    for (const StringShape shape : { StringShape { 1.0f, 1.0f, 1.0f, 1.0f, 1.04f, 0.035f, 0.75f, 0.66f },
                                     StringShape { 0.0f, 0.0f, 0.3f, 1.0f, 0.2f, 0.0f, 0.57f, 0.82f } })
    {
        const auto portable = everyMixer (&portableMixer);
        const auto wide = everyMixer (&avx2Mixer);
        for (size_t m = 0; m < portable.size(); ++m)
        {
            alignas (32) std::array<float, chunkSize> left {}, right {}, wideLeft {}, wideRight {};
            auto copy = stretch;
            portable[m] ({ stretch, shape, tables.view(), 0.8f, tone.data(), harpLevel.data(), crossfade.data(), left.data(), right.data(), chunkSize });
            wide[m] ({ copy, shape, tables.view(), 0.8f, tone.data(), harpLevel.data(), crossfade.data(), wideLeft.data(), wideRight.data(), chunkSize });
            EXPECT_EQ (left, wideLeft) << "mixer " << m;
            EXPECT_EQ (right, wideRight) << "mixer " << m;
            EXPECT_NE (left[5], 0.0f);
        }
    }
}
} // namespace
