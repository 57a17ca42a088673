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

/** Largest bias the master clip's centring may add: the DC a clip of music can leave is far smaller. */
constexpr float maxClipBias = 0.25f;
/** Time constant of each of the two low-passes with which the clip's centring follows the DC the clip adds:
    two in a row, so that the bias carries little of the bass that is being clipped. */
constexpr double clipCentringSeconds = 0.02;

/** The bias of the master clip's input and the first low-pass on its way. */
struct ClipCentring
{
    float inner = 0.0f;
    float bias = 0.0f;

    bool resting() const noexcept { return inner == 0.0f && bias == 0.0f; }
};

/** The soft clip, its input offset by a bias that follows the DC the clip's bending adds (the mean of what it
    takes away), so that the output stays centred; the clip is still the last stage. Nothing changes while no
    sample reaches the bend and the centring rests at zero. */
inline float centredSoftClip (float x, ClipCentring& centring, float coef) noexcept
{
    const float v = x + centring.bias;
    const float y = softClip (v);
    const float bent = std::isfinite (v) ? v - y : 0.0f;
    centring.inner = flushTiny (centring.inner + coef * (bent - centring.inner));
    centring.bias = std::clamp (flushTiny (centring.bias + coef * (centring.inner - centring.bias)), -maxClipBias, maxClipBias);
    return y;
}

/** The deepest index the Glass voice's phase modulation may have for a note of inc cycles per sample. Its
    sidebands sit at odd multiples of the note, the k-th at (2k + 1) times it with the weight of the Bessel
    function J_k, at most (m / 2)^k / k!; the first that passes Nyquist folds back between the partials, so the
    index is kept where that sideband stays glassFoldDecibels below the fundamental (the modulated part weighs
    0.7 against at least 0.8 for the fundamental). Low notes never reach the limit; the highest lose their
    modulation and sound as sines. */
constexpr double glassFoldDecibels = 76.0;
inline double glassIndexLimit (double inc) noexcept
{
    const double pitchCap = std::max (0.5 * (0.42 / inc - 1.0) - 0.5, 0.0);
    const double allowed = std::pow (10.0, -glassFoldDecibels / 20.0) * 0.8 / 0.7;
    double factorial = 1.0;
    for (int k = 1; k <= 12; ++k)
    {
        factorial *= k;
        if ((2 * k + 1) * inc > 0.5)
            return std::min (pitchCap, 2.0 * std::pow (factorial * allowed, 1.0 / k));
    }
    return pitchCap; // no sideband strong enough to matter reaches Nyquist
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
