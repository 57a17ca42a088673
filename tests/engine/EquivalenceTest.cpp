/*
 * Renders one scripted performance twice and expects every sample to agree within
 * starlyre::renderBound. The first render goes through SynthProbe::referenceRender. The second
 * goes through Synth::render, first with the fastest and then with the portable vector kernels.
 * perform drives either render call the same way: before each of 700 ragged slices, a script (song
 * or crowd) changes the synth and the settings, and each slice is cut into calls no longer than
 * the host block. The parameter table varies the sample rate, the host block and mono output,
 * covering block boundaries, left and right sharing one buffer, and rates from 8 kHz to 96 kHz.
 */
#include "SynthProbe.h"

#include "engine/Chords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <iostream>
#include <limits>
#include <vector>

namespace
{
using starlyre::SoundSettings;
using starlyre::Synth;
using starlyre::SynthProbe;

using RenderCall = std::function<void (Synth&, float*, float*, int, int, const SoundSettings&)>;

struct Performance
{
    const char* name;
    double sampleRate;
    bool mono;
    int hostBlock; // the longest render call: a host block size, each slice cut into calls of at most this length
    // Called before each slice with the slice index; changes the synth and the settings.
    std::function<void (Synth&, SoundSettings&, int)> play;
};

struct Output
{
    std::vector<float> left, right;
};

constexpr int sliceCount = 700;

int sliceLength (int index)
{
    // Ranges over 17..317 samples: slice 0 is 17, slice 1 is 54, and slice 9 wraps to 17 + 32 =
    // 49.
    return 17 + (index * 37) % 301; // ragged, like a block loop cut by timed events
}

Output perform (const Performance& p, const RenderCall& render, bool portableKernels = false)
{
    Synth synth;
    // portableKernels selects the portable build of the vector kernels instead of the fastest one.
    synth.prepare (p.sampleRate, 512, portableKernels ? starlyre::KernelChoice::portable : starlyre::KernelChoice::fastest);
    SoundSettings settings;
    Output out;
    int total = 0;
    for (int k = 0; k < sliceCount; ++k)
        total += sliceLength (k);
    out.left.assign ((size_t) total, 0.0f);
    out.right.assign ((size_t) total, 0.0f);

    int position = 0;
    for (int k = 0; k < sliceCount; ++k)
    {
        p.play (synth, settings, k);
        // In mono the right pointer is the left buffer, so both channels are written to the same
        // memory.
        float* right = p.mono ? out.left.data() : out.right.data();
        // With a host block of 64, a 54-sample slice is one call, and a 317-sample slice is four
        // calls of 64 plus one of 61.
        for (int done = 0; done < sliceLength (k); done += p.hostBlock)
            render (synth, out.left.data(), right, position + done, std::min (p.hostBlock, sliceLength (k) - done), settings);
        position += sliceLength (k);
    }
    return out;
}

void sweep (Synth& synth, int root, int quality, int octave, float velocity)
{
    const auto notes = starlyre::voiceChord (root, quality);
    for (int s = 0; s < starlyre::stringCount; ++s)
        synth.harp (starlyre::stringNote (notes, s, octave), velocity);
}

void song (Synth& synth, SoundSettings& settings, int k)
{
    // Every 40 slices brings a new chord and a sweep of every string, with the octave cycling
    // through -1, 0 and 1 and the velocity rising from 0.4 to 0.95. Ten slices later (k % 40 ==
    // 30) the chord is released.
    if (k % 40 == 0)
    {
        const int root = (k / 40 * 5) % starlyre::rootCount;
        const int quality = (k / 40) % starlyre::chordTypeCount;
        synth.setChord (starlyre::voiceChord (root, quality), 3, true);
        sweep (synth, root, quality, (k / 40) % 3 - 1, 0.4f + 0.05f * (float) ((k / 40) % 12));
    }
    if (k % 40 == 30)
        synth.setChord ({}, 0, true);
    if (k % 6 == 0)
        synth.drum ((k / 6) % 8, 0.9f);
    if (k % 9 == 0)
        synth.drum (k % 2 == 0 ? 3 : 2, 0.6f); // open hats choked by closed hats
    if (k % 25 == 0)
        synth.bass (36 + k % 12, 0.8f);
    // Voice changes, some of them in the middle of a running crossfade.
    if (k % 50 == 10 || k % 50 == 11)
        settings.voice = (settings.voice + 1) % 3;
    settings.tone = 0.5f + 0.5f * std::sin ((float) k * 0.05f);
    settings.space = (k / 100) % 2 == 0 ? 0.8f : 0.0f;
    settings.sustain = k < 350 ? 6.0f : 0.3f;
    settings.chordLevel = (k / 70) % 2 == 0 ? 0.3f : 1.0f;
    settings.volume = k < 600 ? -12.0f : 6.0f;
    // Slice 500 stops all voices with allOff(false), and the script carries on afterwards.
    if (k == 500)
        synth.allOff (false);
}

void crowd (Synth& synth, SoundSettings& settings, int k)
{
    settings.voice = 2;
    settings.sustain = 8.0f;
    settings.harpLevel = 1.0f;
    settings.tone = 1.0f;
    settings.volume = 6.0f;
    settings.space = 1.0f;
    // Far more plucks than voices, over the whole keyboard: stealing and the pitch caps.
    for (int n = 0; n < 3; ++n)
        synth.harp ((k * 29 + n * 43) % 128, 0.3f + 0.1f * (float) n);
    synth.drum (k % 8, 1.0f);
    synth.drum ((k + 5) % 8, 0.2f);
    synth.bass (24 + k % 30, 1.0f);
    if (k % 3 == 0)
        settings.voice = k % 2;
    // Four notes with a count of 4 on every slice; 70 and 90 stay fixed while the lower two move.
    synth.setChord ({ 40 + k % 50, 50 + k % 40, 70, 90 }, 4, true);
}

double largestDifference (const Output& a, const Output& b)
{
    double worst = 0.0;
    // Assumes both outputs have the same length, which holds because both come from perform with
    // the same Performance.
    for (size_t i = 0; i < a.left.size(); ++i)
    {
        worst = std::max (worst, (double) std::abs (a.left[i] - b.left[i]));
        worst = std::max (worst, (double) std::abs (a.right[i] - b.right[i]));
    }
    return worst;
}

double peakOf (const Output& a)
{
    double peak = 0.0;
    for (size_t i = 0; i < a.left.size(); ++i)
    {
        // Any NaN or infinity makes the peak infinite, so the test's ASSERT stops before any
        // comparison.
        if (! std::isfinite (a.left[i]) || ! std::isfinite (a.right[i]))
            return std::numeric_limits<double>::infinity();
        peak = std::max ({ peak, (double) std::abs (a.left[i]), (double) std::abs (a.right[i]) });
    }
    return peak;
}

const RenderCall optimised = [] (Synth& s, float* l, float* r, int start, int n, const SoundSettings& settings) {
    s.render (l, r, start, n, settings);
};

class RenderEquivalence : public ::testing::TestWithParam<Performance>
{
};

TEST_P (RenderEquivalence, GivesThePlainRendersSamples)
{
    const auto& p = GetParam();
    // The plain render is the yardstick. It must be finite and clearly above silence, because two
    // matching silent outputs would show nothing.
    const auto plain = perform (p, &SynthProbe::referenceRender);
    const double peak = peakOf (plain);
    ASSERT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.05) << "the performance should be clearly audible";

    // Both builds of the vector kernels, where this machine runs the wide one.
    for (bool portable : { false, true })
    {
        const auto fast = perform (p, optimised, portable);
        const double worst = largestDifference (fast, plain);
        EXPECT_LE (worst, starlyre::renderBound) << (portable ? "portable" : "default") << " vector kernels";
        std::cout << p.name << (portable ? " portable" : "") << ": largest deviation " << worst << "\n";
        // Stores the deviation in googletest's XML report, under a separate name for each kernel
        // build.
        RecordProperty (portable ? "worstDifferencePortable" : "worstDifference", ::testing::PrintToString (worst));
    }
}

// Each Performance's name becomes the test's suffix, as in
// Performances/RenderEquivalence.GivesThePlainRendersSamples/song48k.
INSTANTIATE_TEST_SUITE_P (Performances,
                          RenderEquivalence,
                          ::testing::Values (Performance { "song48k", 48000.0, false, 512, song },
                                             Performance { "song48kBlocksOf64", 48000.0, false, 64, song },
                                             Performance { "song48kBlocksOf1", 48000.0, false, 1, song },
                                             Performance { "song44k", 44100.0, false, 512, song },
                                             Performance { "song96k", 96000.0, false, 512, song },
                                             Performance { "songMono", 48000.0, true, 512, song },
                                             Performance { "crowd32k", 32000.0, false, 512, crowd },
                                             Performance { "crowd48kBlocksOf1", 48000.0, false, 1, crowd },
                                             Performance { "crowd96k", 96000.0, false, 512, crowd },
                                             Performance { "crowd8k", 8000.0, false, 512, crowd }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
