#pragma once

#include <array>

// The eight percussion instruments the rhythm machine addresses by number.
namespace starlyre::drumkit
{
enum Instrument
{
    kick = 0,
    snare,
    closedHat,
    openHat,
    rim,
    clap,
    tom,
    shaker,
    count
};

struct InstrumentShape
{
    double decaySeconds; // to -60 dB
    double highpassHz;   // lower edge of the noise band
    double lowpassHz;    // upper edge of the noise band
    float pan;
};

inline constexpr std::array<InstrumentShape, count> shapes { {
    { 0.42, 40.0, 4000.0, 0.0f },
    { 0.18, 750.0, 6900.0, 0.0f },
    { 0.07, 3300.0, 10500.0, 0.13f },
    { 0.48, 3100.0, 10200.0, 0.13f },
    { 0.09, 600.0, 6500.0, 0.0f },
    { 0.24, 620.0, 6400.0, 0.0f },
    { 0.38, 50.0, 3800.0, 0.0f },
    { 0.1, 2800.0, 9800.0, -0.16f },
} };

/** The highest partial of the kit; pitches drop together when it would pass 0.4 of the sample rate. */
inline double pitchScale (double sampleRate) noexcept
{
    const double scale = 0.4 * sampleRate / 14011.0;
    return scale < 1.0 ? scale : 1.0;
}

/** Oscillator frequencies (Hz, before the pitch scale) of an instrument for the current sweep; silent ones are 0. */
inline std::array<double, 3> oscillatorFrequencies (int instrument, float sweep) noexcept
{
    switch (instrument)
    {
        case kick:
            return { 51.0 + 82.0 * (double) sweep, 0.0, 0.0 };
        case snare:
            return { 178.0, 329.0, 0.0 };
        case closedHat:
        case openHat:
            return { 3197.0, 4651.0, 6163.0 };
        case rim:
            return { 921.0, 1733.0, 0.0 };
        case tom:
        {
            const double f = 126.0 + 62.0 * (double) sweep;
            return { f, 1.98 * f, 0.0 };
        }
        default:
            return { 0.0, 0.0, 0.0 };
    }
}
} // namespace starlyre::drumkit
