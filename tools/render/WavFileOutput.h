#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace starlyre::render
{
enum class SampleFormat
{
    pcm24,
    float32
};

/** A WAV file written next to its target and moved into place only when complete: an error or
    an interruption never leaves a partial file, and an existing file is replaced in one step. */
class WavFileOutput
{
public:
    /** Checks the target and opens the temporary file; errors are one finished line. */
    static juce::Result open (const juce::File& target, double sampleRate, int channels, SampleFormat format,
                              std::unique_ptr<WavFileOutput>& output);

    ~WavFileOutput();

    juce::Result write (const juce::AudioBuffer<float>& block);

    /** Finishes the temporary file and checks that it reads back whole. */
    juce::Result finish();

    /** Moves the finished file over the target. */
    juce::Result moveIntoPlace();

private:
    WavFileOutput (const juce::File& target);

    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::int64_t framesWritten = 0;
    int channelCount = 0;
    int bytesPerSample = 0;
    double rate = 0.0;
};
} // namespace starlyre::render
