#pragma once

// What a host's bypass must do to an instrument with MIDI out on, checked the same way whatever hosts it:
// its first bypassed block ends every note still on (and starts none), later ones send nothing, and the
// sound fades out without a step larger than its own, then is silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace hosting_test
{
constexpr double ownStepSeconds = 0.4; // how far back the sound's own largest step is looked for
struct BypassBlock
{
    std::vector<float> left;                         // the block's first output channel
    std::vector<std::vector<std::uint8_t>> sent;    // the MIDI messages it sent, in order
};

/** Runs one block of blockSize samples, bypassed or not, with a key pressed at its first sample when
    key >= 0; returns what the block put out. */
using BypassRunner = std::function<BypassBlock (bool bypassed, int key)>;

inline void checkBypass (const BypassRunner& run, double sampleRate, int blockSize)
{
    std::set<std::pair<int, int>> open;
    const auto track = [&open] (const std::vector<std::uint8_t>& m) {
        if (m.size() == 3 && (m[0] & 0xf0) == 0x90 && m[2] > 0)
            open.insert ({ m[0] & 0x0f, m[1] });
        else if (m.size() == 3 && ((m[0] & 0xf0) == 0x80 || (m[0] & 0xf0) == 0x90))
            open.erase ({ m[0] & 0x0f, m[1] });
    };

    std::vector<float> before;
    for (int b = 0; b < (int) (0.5 * sampleRate) / blockSize; ++b)
    {
        const auto block = run (false, b == 0 ? 60 : -1);
        for (const auto& m : block.sent)
            track (m);
        before.insert (before.end(), block.left.begin(), block.left.end());
    }
    ASSERT_FALSE (open.empty()) << "the chord's notes should be on before the bypass";
    double ownStep = 0.0;
    for (size_t i = before.size() - (size_t) (ownStepSeconds * sampleRate); i < before.size(); ++i)
        ownStep = std::max (ownStep, (double) std::abs (before[i] - before[i - 1]));

    const auto first = run (true, 67);
    for (const auto& m : first.sent)
    {
        EXPECT_TRUE (m.size() == 3 && ((m[0] & 0xf0) == 0x80 || ((m[0] & 0xf0) == 0x90 && m[2] == 0)))
            << "only note-offs in the first bypassed block, status " << (int) m[0];
        track (m);
    }
    EXPECT_TRUE (open.empty()) << open.size() << " notes left on by the first bypassed block";
    double step = std::abs (first.left.front() - before.back());
    for (size_t i = 1; i < first.left.size(); ++i)
        step = std::max (step, (double) std::abs (first.left[i] - first.left[i - 1]));
    EXPECT_LE (step, ownStep) << "the bypass cut the sound instead of fading it";

    for (int b = 0; b < 8; ++b)
    {
        const auto later = run (true, 62 + b);
        EXPECT_TRUE (later.sent.empty()) << "bypassed block " << b + 1 << " sent " << later.sent.size() << " messages";
        if (blockSize >= (int) std::ceil (0.01 * sampleRate))
        {
            EXPECT_TRUE (std::all_of (later.left.begin(), later.left.end(), [] (float x) { return x == 0.0f; })) << "bypassed block " << b + 1;
        }
    }
}
} // namespace hosting_test
