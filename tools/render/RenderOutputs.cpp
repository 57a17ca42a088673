#include "RenderOutputs.h"

#include "OutputTarget.h"

namespace starlyre::render
{
juce::Result commitOutputs (WavFileOutput& wav, MidiFileOutput* midi, const TempoMap& tempo,
                            std::int64_t renderedSamples, double sampleRate)
{
    // Both files are written and read back before either moves.
    if (const auto result = wav.finish(); result.failed())
        return result;
    if (midi == nullptr)
        return wav.moveIntoPlace();
    if (const auto result = midi->finish (tempo, renderedSamples - 1, sampleRate); result.failed())
        return result;

    // The MIDI file, the small one, moves first, with a copy of the file it replaces kept
    // until the WAV is in place, so that it can be put back.
    const auto& midiTarget = midi->targetFile();
    juce::TemporaryFile earlier (midiTarget, juce::TemporaryFile::useHiddenFile);
    const bool replacesAFile = midiTarget.existsAsFile();
    if (replacesAFile && ! midiTarget.copyFileTo (earlier.getFile()))
        return juce::Result::fail (cannotWrite (midiTarget, "the file it replaces could not be kept aside"));

    if (const auto result = midi->moveIntoPlace(); result.failed())
        return result;

    if (const auto result = wav.moveIntoPlace(); result.failed())
    {
        if (replacesAFile)
            earlier.overwriteTargetFileWithTemporary();
        else
            midiTarget.deleteFile();
        return result;
    }
    return juce::Result::ok();
}
} // namespace starlyre::render
