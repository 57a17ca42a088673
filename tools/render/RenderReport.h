#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace starlyre::render
{
/** Peak and RMS over everything rendered, both channels together. */
class LevelMeter
{
public:
    void add (const juce::AudioBuffer<float>& block);

    float peak() const noexcept { return largest; }
    double peakDecibels() const;
    double rmsDecibels() const;

private:
    float largest = 0.0f;
    double sumOfSquares = 0.0;
    std::int64_t samples = 0;
};

/** A one-line progress bar redrawn in place on a terminal; silent when disabled. */
class ProgressBar
{
public:
    ProgressBar (std::int64_t totalSamples, bool enabled);

    void show (std::int64_t samplesDone);
    void finish();

private:
    std::int64_t total;
    bool active;
    int shownPercent = -1;
};

/** The closing summary: length, peak and RMS in dBFS and the speed as a ratio to real time. */
juce::String renderSummary (const juce::File& output, double seconds, const LevelMeter& meter, double wallSeconds);
} // namespace starlyre::render
