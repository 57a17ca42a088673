/*
 * Turns one block's user settings into bounded render targets. Non-finite values fall back to
 * defaults, levels clamp to 0..1, volume in decibels becomes a gain, and sustain seconds become a
 * per-sample decay.
 */
#pragma once

#include "engine/DspMath.h"
#include "engine/SoundSettings.h"

#include <algorithm>
#include <cmath>

namespace starlyre
{
/** The validated values one render call glides toward, derived from the block's settings. */
struct ControlTargets
{
    float tone, harpLevel, chordLevel, drumLevel, bassLevel, space, master;
    float sustainMul; // harp ring-out per sample
    int voice;

    static ControlTargets from (const SoundSettings& settings, double sampleRate) noexcept
    {
        // Sustain is held to 0.08..8 seconds, and the multiplier falls by 60 dB over it: 1.4 s at
        // 48000 Hz reaches 0.001 after 67200 samples.
        const float sustain = std::isfinite (settings.sustain) ? std::clamp (settings.sustain, 0.08f, 8.0f) : 1.4f;
        return { unitOr (settings.tone, 0.5f),
                 unitOr (settings.harpLevel, 0.65f),
                 unitOr (settings.chordLevel, 0.3f),
                 unitOr (settings.drumLevel, 0.35f),
                 unitOr (settings.bassLevel, 0.32f),
                 unitOr (settings.space, 0.15f),
                 masterGain (settings.volume),
                 (float) std::exp (-dsp::sixtyDecibels / (sampleRate * (double) sustain)),
                 std::clamp ((int) settings.voice, 0, 2) };
    }

private:
    static float unitOr (float value, float fallback) noexcept
    {
        if (! std::isfinite (value))
            return fallback;
        // Tiny targets would leave the smoothed values creeping through denormals.
        value = std::clamp (value, 0.0f, 1.0f);
        return value < dsp::flushLimit ? 0.0f : value;
    }

    static float masterGain (float volume) noexcept
    {
        if (! std::isfinite (volume))
            return 0.25118864f;
        // Below -60 dB the gain floors at 0.001, the same value the formula gives at -60.
        if (volume < -60.0f)
            return 0.001f;
        // Decibels to amplitude, capped at +6 dB, so -20 gives 0.1.
        return std::pow (10.0f, 0.05f * std::min (volume, 6.0f));
    }
};
} // namespace starlyre
