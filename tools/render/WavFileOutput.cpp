/*
 * Writes a WAV into a hidden temporary file beside the target and puts it over the target only
 * when asked. Calls go open, write for each block, finish, then moveIntoPlace; the channel count,
 * sample size and rate recorded by open and the frames counted by write let finish check the file
 * it reads back. The destructor deletes the temporary file, so a run that stops before
 * moveIntoPlace leaves the target as it was.
 */
#include "WavFileOutput.h"

#include "OutputTarget.h"

namespace starlyre::render
{
WavFileOutput::WavFileOutput (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

WavFileOutput::~WavFileOutput()
{
    // The writer owns the output stream, so it is closed first, before the file is deleted.
    writer.reset();
    temporary.deleteTemporaryFile();
}

juce::Result WavFileOutput::open (const juce::File& target, double sampleRate, int channels, SampleFormat format,
                                  std::unique_ptr<WavFileOutput>& output)
{
    // An unusable target is refused before any file is created.
    if (const auto problem = targetProblem (target); problem.isNotEmpty())
        return juce::Result::fail (cannotWrite (target, problem));

    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<WavFileOutput> opened (new WavFileOutput (target));
    auto stream = std::make_unique<juce::FileOutputStream> (opened->temporary.getFile());
    if (stream->failedToOpen())
        return juce::Result::fail (cannotWrite (target, stream->getStatus().getErrorMessage()));

    const int bits = format == SampleFormat::float32 ? 32 : 24;
    // Until this succeeds the stream is still owned here, so a failure deletes it on return.
    opened->writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned) channels,
                                                                  bits, {}, 0));
    if (opened->writer == nullptr)
        return juce::Result::fail (cannotWrite (target, "WAV does not take this sample rate or format"));

    stream.release(); // the writer owns it now
    opened->channelCount = channels;
    // 24-bit PCM is 3 bytes a sample and 32-bit float is 4; finish uses this for its size check.
    opened->bytesPerSample = bits / 8;
    opened->rate = sampleRate;
    output = std::move (opened);
    return juce::Result::ok();
}

juce::Result WavFileOutput::write (const juce::AudioBuffer<float>& block)
{
    // Needs a successful open and no finish yet, since writer is reset there.
    if (! writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
        return juce::Result::fail (cannotWrite (target, "the disk refused the data (is it full?)"));

    framesWritten += block.getNumSamples();
    return juce::Result::ok();
}

juce::Result WavFileOutput::finish()
{
    if (! writer->flush())
        return juce::Result::fail (cannotWrite (target, "the disk refused the data (is it full?)"));
    // Must come before the read-back, because the header is only written in full here.
    writer.reset(); // completes the header and closes the file

    // Read the header back: a file the disk cut short must not replace anything.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (temporary.getFile()), true));
    // The size check adds to the header check: 48000 frames × 2 channels × 3 bytes needs at least
    // 288000 bytes, before the header.
    if (reader == nullptr || reader->lengthInSamples != framesWritten || (int) reader->numChannels != channelCount
        || reader->sampleRate != rate
        || temporary.getFile().getSize() < framesWritten * channelCount * bytesPerSample)
        return juce::Result::fail (cannotWrite (target, "the written file is incomplete (is the disk full?)"));
    return juce::Result::ok();
}

juce::Result WavFileOutput::moveIntoPlace()
{
    // The target is replaced in one step, so it is never seen half written.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (cannotWrite (target, "the finished file could not be moved into place"));
    return juce::Result::ok();
}
} // namespace starlyre::render
