/*
 * Measures the level of the rendered blocks, draws a terminal progress bar and writes the closing
 * summary. LevelMeter is fed each block through add and keeps a running peak, sum of squares and
 * sample count over all channels. ProgressBar redraws only when the whole percentage changes.
 */
#include "RenderReport.h"

#include <cmath>
#include <iostream>

namespace starlyre::render
{
namespace
{
    constexpr int barWidth = 40;

    // Zero gain maps to negative infinity, which decibelText prints as silence; a gain of 0.5
    // gives about -6.0 dB.
    double toDecibels (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -HUGE_VAL; }

    juce::String decibelText (double decibels)
    {
        return std::isfinite (decibels) ? juce::String (decibels, 1) + " dBFS" : juce::String ("-inf dBFS (silence)");
    }
} // namespace

void LevelMeter::add (const juce::AudioBuffer<float>& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* data = block.getReadPointer (channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            largest = std::max (largest, std::abs (data[i]));
            sumOfSquares += (double) data[i] * data[i];
        }
    }
    // The count is samples times channels, so the RMS averages both channels together.
    samples += (std::int64_t) block.getNumSamples() * block.getNumChannels();
}

double LevelMeter::peakDecibels() const { return toDecibels (largest); }

double LevelMeter::rmsDecibels() const
{
    // With no samples yet, the RMS is negative infinity instead of a division by zero.
    return samples > 0 ? toDecibels (std::sqrt (sumOfSquares / (double) samples)) : -HUGE_VAL;
}

// The total is at least 1, so show never divides by zero.
ProgressBar::ProgressBar (std::int64_t totalSamples, bool enabled) : total (std::max ((std::int64_t) 1, totalSamples)), active (enabled) {}

void ProgressBar::show (std::int64_t samplesDone)
{
    // Progress past the total is clamped to 100%. For example, 12000 of 48000 samples gives 25%,
    // which fills 10 of the 40 cells.
    const int percent = (int) (100 * std::min (samplesDone, total) / total);
    if (! active || percent == shownPercent)
        return;

    shownPercent = percent;
    const int filled = barWidth * percent / 100;
    std::cerr << "\rRendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), ' ')
              << "] " << percent << "%" << std::flush;
}

void ProgressBar::finish()
{
    // Clears the line only if a bar was ever drawn, covering it with spaces wider than the bar and
    // its label.
    if (active && shownPercent >= 0)
        std::cerr << "\r" << std::string (barWidth + 20, ' ') << "\r" << std::flush;
}

juce::String renderSummary (const juce::File& output, double seconds, const LevelMeter& meter, double wallSeconds)
{
    juce::String summary;
    // Wall time is floored at a nanosecond, so an instant render does not divide by zero.
    summary << "Wrote " << output.getFullPathName() << "\n"
            << "  length " << juce::String (seconds, 2) << " s, peak " << decibelText (meter.peakDecibels())
            << ", RMS " << decibelText (meter.rmsDecibels()) << "\n"
            << "  rendered at " << juce::String (seconds / std::max (wallSeconds, 1.0e-9), 1) << " x real time";
    if (meter.peak() > 1.0f)
        summary << "\n  note: the peak is above full scale, so 24-bit samples are clipped (--format float keeps them)";
    return summary;
}
} // namespace starlyre::render
