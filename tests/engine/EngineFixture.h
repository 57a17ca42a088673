#pragma once

#include "SynthProbe.h"

#include <gtest/gtest.h>

#include <vector>

/** A Synth prepared at 48 kHz, with a helper that renders into fresh buffers. */
class PreparedSynth : public ::testing::Test
{
protected:
    void SetUp() override { synth.prepare (48000.0, 512); }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    Stereo renderFor (int samples, const starlyre::SoundSettings& settings = {})
    {
        Stereo out { std::vector<float> ((size_t) samples), std::vector<float> ((size_t) samples) };
        synth.render (out.left.data(), out.right.data(), 0, samples, settings);
        return out;
    }

    starlyre::Synth synth;
};
