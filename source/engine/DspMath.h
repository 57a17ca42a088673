#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Small numeric helpers shared by every voice of the engine.
namespace starlyre::dsp
{
constexpr int sineTableSize = 4096;
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double sixtyDecibels = 6.90775527898; // ln (1000)
constexpr float flushLimit = 1.0e-20f;
/** The largest magnitude softClip returns, and so the bound of everything the engine outputs. */
constexpr float softClipCeiling = 0.98f;

/** Magnitude above which a value decaying by mul cannot reach the flush limit within samples steps. */
inline float flushZone (float mul, int samples) noexcept
{
    return (float) (2.0 * flushLimit / std::pow ((double) mul, (double) samples));
}

/** True when flushing cannot fire for x within the steps its zone was made for. */
inline bool clearOfFlush (float x, float zone) noexcept
{
    return x == 0.0f || std::abs (x) > zone;
}

/** Weight of harmonic k of an oscillator advancing inc cycles per sample: fades out before aliasing. */
inline float harmonicFade (int k, double inc) noexcept
{
    if (k * inc < 0.4)
        return 1.0f; // the common case, without the division
    const double w = (0.46 - k * inc) / 0.055;
    return (float) std::clamp (w, 0.0, 1.0);
}

/** Phase increment of an equal-tempered MIDI note, capped below Nyquist. */
inline double noteIncrement (int note, double inverseSampleRate) noexcept
{
    return std::min (440.0 * std::pow (2.0, (note - 69) / 12.0) * inverseSampleRate, 0.44);
}

/** One-pole smoothing coefficient for time constant seconds. */
inline float smoothingCoefficient (double sampleRate, double seconds) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (sampleRate * seconds)));
}

/** Per-sample multiplier that falls by 60 dB after seconds. */
inline float decayMultiplier (double sampleRate, double seconds) noexcept
{
    return (float) std::exp (-sixtyDecibels / (sampleRate * seconds));
}

/** Per-sample multiplier of an exponential with the given time constant. */
inline float plainMultiplier (double sampleRate, double seconds) noexcept
{
    return (float) std::exp (-1.0 / (sampleRate * seconds));
}

/** Keeps decaying feedback states from lingering as denormals. */
inline float flushTiny (float x) noexcept
{
    // A branch, not a select: it is almost never taken, so the decay chain stays one multiply long.
    if (__builtin_expect (std::abs (x) < flushLimit, 0))
        return 0.0f;
    return x;
}

inline float velocityGain (float velocity, float exponent) noexcept
{
    return std::pow (std::clamp (velocity, 0.001f, 1.0f), exponent);
}

inline bool isPlayableVelocity (float velocity) noexcept
{
    return std::isfinite (velocity) && velocity > 0.0f;
}

inline bool isMidiNote (int note) noexcept
{
    return note >= 0 && note <= 127;
}

/** Wraps a phase in [0, 2) back into [0, 1). A rarely taken branch rather than a select: the
    phase recurrence then waits for one addition per sample instead of three operations. */
inline double wrapPhaseBelowTwo (double p) noexcept
{
    if (__builtin_expect (p >= 1.0, 0))
        return p - 1.0;
    return p;
}

/** Master limiter: passes up to 0.82, bends smoothly to at most 0.98, silences non-finite values. */
inline float softClip (float o) noexcept
{
    if (! std::isfinite (o))
        return 0.0f;
    const float magnitude = std::abs (o);
    if (magnitude <= 0.82f)
        return o;
    const float bent = 0.82f + 0.16f * std::tanh ((magnitude - 0.82f) / 0.16f);
    return o < 0.0f ? -bent : bent;
}

/** The 32-bit xorshift step of the percussion noise. */
inline std::uint32_t nextNoiseState (std::uint32_t s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

inline float noiseValue (std::uint32_t state) noexcept
{
    return (float) (state / 2147483648.0 - 1.0);
}
} // namespace starlyre::dsp
