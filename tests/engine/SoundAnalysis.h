#pragma once

// What a sound engineer measures on a render: high-frequency energy and sample steps around an event,
// energy of a note that is not one of its partials, and the DC over a window.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

namespace starlyre::analysis
{
constexpr double pi = 3.14159265358979323846;

/** How far back from an event a sound's own largest step is looked for: long enough for the beating of its
    detuned parts to bring that step round, short enough to stay within one sound. */
constexpr double ownStepSeconds = 0.4;

inline double decibels (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-30)); }

/** In-place radix-2 FFT; the size must be a power of two. */
inline void fft (std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * pi / (double) length);
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < length / 2; ++k, w *= step)
            {
                const auto u = x[i + k], v = x[i + k + length / 2] * w;
                x[i + k] = u + v;
                x[i + k + length / 2] = u - v;
            }
        }
    }
}

/** Magnitudes of bins 0..size/2 of samples from `from`, under a four-term Blackman-Harris window (sidelobes
    below -92 dB, so leakage never reads as content). Past the end of the samples counts as silence. */
inline std::vector<double> spectrum (const std::vector<float>& samples, size_t from, size_t size)
{
    std::vector<std::complex<double>> x (size);
    for (size_t i = 0; i < size; ++i)
    {
        const double t = 2.0 * pi * (double) i / (double) size;
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        x[i] = from + i < samples.size() ? w * samples[from + i] : 0.0;
    }
    fft (x);
    std::vector<double> magnitudes (size / 2 + 1);
    for (size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::abs (x[k]);
    return magnitudes;
}

/** Energy (dBFS, as the RMS of what passes) above cutoffHz in a window of `length` samples centred on `at`. */
inline double energyAbove (const std::vector<float>& samples, size_t at, size_t length, double cutoffHz, double sampleRate)
{
    size_t size = 1;
    while (size < length)
        size <<= 1;
    const size_t from = at > length / 2 ? at - length / 2 : 0;
    std::vector<float> window (samples.begin() + (std::ptrdiff_t) std::min (from, samples.size()),
                               samples.begin() + (std::ptrdiff_t) std::min (from + length, samples.size()));
    window.resize (size, 0.0f);
    const auto bins = spectrum (window, 0, size);
    double sum = 0.0;
    for (size_t k = (size_t) std::ceil (cutoffHz * (double) size / sampleRate); k < bins.size(); ++k)
        sum += bins[k] * bins[k];
    // Parseval with the window's power (0.2580 of a rectangle's for this window), both halves of the spectrum.
    return 10.0 * std::log10 (std::max (2.0 * sum / ((double) size * (double) length * 0.2580), 1.0e-30));
}

/** The largest difference between neighbouring samples in [from, to). */
inline double largestStep (const std::vector<float>& samples, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, samples.size()); ++i)
        step = std::max (step, (double) std::abs (samples[i] - samples[i - 1]));
    return step;
}

inline double meanOf (const std::vector<float>& samples, size_t from, size_t to)
{
    to = std::min (to, samples.size());
    return from < to ? std::accumulate (samples.begin() + (std::ptrdiff_t) from, samples.begin() + (std::ptrdiff_t) to, 0.0) / (double) (to - from)
                     : 0.0;
}

/** How far below its fundamental (dB, negative) the loudest spectral line of a note is that is not one of its
    partials: the harmonics of f0 and the extra partials given as multiples of f0. Lines within `guardHz` of a
    partial belong to it (the window's main lobe and the note's decay widen them). */
inline double strongestForeignLine (const std::vector<float>& samples, size_t from, size_t size, double sampleRate, double f0,
                                    const std::vector<double>& extraPartials, double guardHz)
{
    const auto bins = spectrum (samples, from, size);
    const double binHz = sampleRate / (double) size;
    std::vector<double> partials;
    for (double f = f0; f < sampleRate / 2.0 + guardHz; f += f0)
        partials.push_back (f);
    for (double multiple : extraPartials)
        partials.push_back (multiple * f0);

    double fundamental = 0.0, foreign = 0.0;
    for (size_t k = 0; k < bins.size(); ++k)
    {
        const double f = (double) k * binHz;
        if (std::abs (f - f0) <= guardHz)
            fundamental = std::max (fundamental, bins[k]);
        const bool nearPartial = std::any_of (partials.begin(), partials.end(), [&] (double p) { return std::abs (f - p) <= guardHz; });
        if (! nearPartial && f > guardHz) // the lowest bins hold the window's DC, not the note
            foreign = std::max (foreign, bins[k]);
    }
    return decibels (foreign / std::max (fundamental, 1.0e-30));
}
} // namespace starlyre::analysis
