// starlyre-render as a user runs it: a MIDI file with a tempo change becomes the WAV the
// processor plays, and every bad input stops it with one line and no file.
#include "MidiFileFixture.h"
#include "ToolRun.h"
#include "processor/PluginProcessor.h"
#include "processor/Version.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace render_test;

namespace
{
// Opens the file as WAV with the reader owning the stream it is given, and returns nullptr when
// the file is missing or not readable as WAV. Otherwise it reads every frame of every channel into
// a new buffer and reports the file's rate through sampleRate, which stays untouched on failure.
std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return nullptr;

    auto audio = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (audio.get(), 0, (int) reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return audio;
}

// Must match the --sample-rate and --block-size given to the tool below, so the hand rendering
// splits the song into the same blocks and can be compared sample for sample.
constexpr double rate = 44100.0;
constexpr int blockSize = 256;

// A play head that reports only a tempo and a running transport; the hand rendering changes bpm
// between blocks to play the tempo change.
struct HostClock : juce::AudioPlayHead
{
    double bpm = 120.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }
};

/** The same song played into the processor by hand: the tempo and event times worked out here. */
juce::AudioBuffer<float> playTempoChangeSongByHand (const juce::MemoryBlock& state)
{
    // Sample positions at 44100 Hz: 22050 is 0.5 s, and the change at 88200 is 2 s, four beats at
    // 120 bpm. The second note starts 66150 samples (1.5 s, two beats at 80 bpm) after the change
    // and ends 33075 samples (one beat) later.
    const std::pair<std::int64_t, juce::MidiMessage> events[] {
        { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) },
        { 22050, juce::MidiMessage::noteOff (1, 60) },
        { 154350, juce::MidiMessage::noteOn (2, 57, 0.6f) },
        { 187425, juce::MidiMessage::noteOff (2, 57) },
    };
    constexpr std::int64_t tempoChange = 88200;
    constexpr std::int64_t total = 242550; // 5 s of song and a 0.5 s tail

    StarlyreProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // Matches --param rhythmOn=on in the tool runs, so both renderings play the loaded state with
    // this one parameter changed.
    processor.parameters.getParameter ("rhythmOn")->setValueNotifyingHost (1.0f);
    HostClock clock;
    processor.setPlayHead (&clock);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> out (2, (int) total);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // 242550 is not a multiple of 256, so the last block starts at 242432 and is 118 samples long.
    for (std::int64_t start = 0; start < total; start += blockSize)
    {
        const int length = (int) std::min<std::int64_t> (blockSize, total - start);
        // The tempo is chosen once per block by where the block starts: the block at 88064 still
        // reports 120 bpm, and 80 bpm first shows in the block at 88320.
        clock.bpm = start < tempoChange ? 120.0 : 80.0;
        midi.clear();
        // Each event goes to the block that holds it, at its offset inside that block: the
        // note-off at 22050 lands in the block starting at 22016, at offset 34.
        for (const auto& [at, message] : events)
            if (at >= start && at < start + length)
                midi.addEvent (message, (int) (at - start));

        // Shrinks the block for the short final pass without reallocating.
        block.setSize (2, length, false, false, true);
        processor.processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            out.copyFrom (channel, (int) start, block, channel, 0, length);
    }
    return out;
}

// A state unlike a fresh processor's: program 4 selected and volume at 0.8 on the parameter's
// normalised scale.
juce::MemoryBlock savedState()
{
    StarlyreProcessor processor;
    processor.setCurrentProgram (4);
    processor.parameters.getParameter ("volume")->setValueNotifyingHost (0.8f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

TEST (RenderTool, MidiFileWithATempoChangeRendersAsTheProcessorPlaysIt)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));

    const auto state = savedState();
    scratch.file ("binary.state").replaceWithData (state.getData(), state.getSize());
    // The same state is saved both as the binary blob and as its XML text, and each file must give
    // the same rendering.
    scratch.file ("text.state").replaceWithText (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())
                                                     ->toString());
    const auto expected = playTempoChangeSongByHand (state);
    // Two silent renderings would match without proving anything.
    ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);

    for (const auto* stateFile : { "binary.state", "text.state" })
    {
        SCOPED_TRACE (stateFile);
        const auto out = scratch.file ("song.wav");
        // Every setting the hand rendering fixed is passed explicitly; float output adds no
        // rounding, which lets the comparison below be exact.
        const auto run = runTool ({ "--state", scratch.file (stateFile).getFullPathName(), "--param", "rhythmOn=on",
                                    "--sample-rate", "44100", "--block-size", "256", "--tail", "0.5", "--format",
                                    "float", "-o", out.getFullPathName(), scratch.file ("song.mid").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.text;

        double sampleRate = 0.0;
        const auto written = readWav (out, sampleRate);
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (sampleRate, rate);
        ASSERT_EQ (written->getNumChannels(), 2);
        ASSERT_EQ (written->getNumSamples(), expected.getNumSamples());

        float largestDifference = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                largestDifference = std::max (largestDifference, std::abs (written->getSample (channel, i)
                                                                           - expected.getSample (channel, i)));
        // Zero difference, not a tolerance: the tool must feed the processor the same blocks,
        // tempo and event offsets as the hand rendering.
        EXPECT_EQ (largestDifference, 0.0f);
    }
}

TEST (RenderTool, EachBadInputStopsWithItsMessageAndWritesNothing)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));
    scratch.file ("text.mid").replaceWithText ("not a song");
    scratch.file ("other.state").replaceWithText ("<OtherPlugin volume=\"1\"/>");
    scratch.file ("keep.wav").replaceWithText ("an earlier render");
    const auto song = scratch.file ("song.mid").getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Each case gives the arguments after -o and a phrase its error must contain; gone.mid and
    // none.state are never created, and nan, -inf and a fractional rate are refused too.
    const Case cases[] {
        { { scratch.file ("gone.mid").getFullPathName() }, "no such file" },
        { { scratch.folder.getFullPathName() }, "it is a folder" },
        { { scratch.file ("text.mid").getFullPathName() }, "is not a Standard MIDI File" },
        { { "--param", "shimmer=1", song }, "unknown parameter 'shimmer'" },
        { { "--param", "tone=1.5", song }, "outside the range of tone" },
        { { "--param", "tone=nan", song }, "outside the range of tone" },
        { { "--param", "volume=-inf", song }, "outside the range of volume" },
        { { "--param", "voice=3", song }, "outside the range of voice" },
        { { "--param", "hold=maybe", song }, "outside the range of hold" },
        { { "--state", scratch.file ("other.state").getFullPathName(), song }, "is not a saved Starlyre state" },
        { { "--state", scratch.file ("none.state").getFullPathName(), song }, "cannot read state file" },
        { { "--preset", "7", song }, "the presets are 1 to 6" },
        { { "--sample-rate", "1000", song }, "unsupported sample rate" },
        { { "--sample-rate", "44100.5", song }, "unsupported sample rate" },
        { { "--block-size", "0", song }, "unsupported block size" },
        { { "--block-size", "100000", song }, "unsupported block size" },
        { { "--tail", "-1", song }, "the tail is 0 to" },
        { { "--format", "16", song }, "the format is 24" },
        { { "--reverb", song }, "unknown option --reverb" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Each case runs against a target that does not exist and one with earlier content, so
        // neither may be created or touched.
        for (const auto* target : { "new.wav", "keep.wav" })
        {
            auto arguments = c.arguments;
            arguments.insert (0, "-o");
            arguments.insert (1, scratch.file (target).getFullPathName());
            const auto run = runTool (arguments);

            EXPECT_EQ (run.exitCode, 1);
            EXPECT_TRUE (run.text.contains (c.message)) << run.text;
            // Once trimmed, the output holds no newline, so it is exactly one line.
            EXPECT_EQ (run.text.trim().indexOfChar ('\n'), -1) << "one line: " << run.text;
        }
        EXPECT_FALSE (scratch.file ("new.wav").exists());
        EXPECT_EQ (scratch.file ("keep.wav").loadFileAsString(), "an earlier render");
        // song.mid, text.mid, other.state and keep.wav are the only entries; any output or
        // temporary file would raise the count.
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 4)
            << "no temporary file is left behind";
    }
}

TEST (RenderTool, UnwritableTargetsAreRefusedBeforeRendering)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));
    const auto song = scratch.file ("song.mid").getFullPathName();

    const std::pair<juce::File, const char*> cases[] {
        { scratch.file ("missing-folder/out.wav"), "does not exist" },
        { scratch.folder, "it is a folder" },
    };
    for (const auto& [target, message] : cases)
    {
        const auto run = runTool ({ "-o", target.getFullPathName(), song });
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.text.contains ("cannot write") && run.text.contains (message)) << run.text;
    }
    // Only song.mid remains: the missing folder was not created.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (RenderTool, AnExistingFileIsReplacedOnlyByACompleteRender)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));
    const auto out = scratch.file ("song.wav");
    out.replaceWithText ("an earlier render");

    // With --tail 0 the render is just the song; no --sample-rate is given, and the check below
    // expects 5 s at 48000 Hz, 240000 frames.
    const auto run = runTool ({ "--tail", "0", "-o", out.getFullPathName(), scratch.file ("song.mid").getFullPathName() },
                              false);
    ASSERT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.text.contains ("length 5.00 s")) << run.text;

    double sampleRate = 0.0;
    const auto written = readWav (out, sampleRate);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getNumSamples(), 5 * 48000);
    // Only song.mid and the replaced song.wav: no temporary file is left beside the target.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST (RenderTool, WithoutAMidiFileItPlaysTheDemoAndSummarisesIt)
{
    ScratchFolder scratch;
    const auto out = scratch.file ("demo.wav");
    const auto run = runTool ({ "-o", out.getFullPathName() }, false);
    ASSERT_EQ (run.exitCode, 0);

    double sampleRate = 0.0;
    const auto demo = readWav (out, sampleRate);
    ASSERT_NE (demo, nullptr);
    // The demo's length is only bounded, 18 to 22 s, and its peak must be audible without
    // exceeding 1.0.
    const double seconds = demo->getNumSamples() / sampleRate;
    EXPECT_GT (seconds, 18.0);
    EXPECT_LT (seconds, 22.0);

    const float peak = demo->getMagnitude (0, demo->getNumSamples());
    EXPECT_GT (peak, 0.1f);
    EXPECT_LE (peak, 1.0f);
    // The last quarter second, 12000 samples at 48000 Hz, must be nearly silent.
    const auto ending = demo->getMagnitude (demo->getNumSamples() - (int) sampleRate / 4, (int) sampleRate / 4);
    EXPECT_LT (ending, 1.0e-3f) << "the last chord has rung out";

    for (const auto* figure : { "length", "peak", "dBFS", "RMS", "x real time" })
        EXPECT_TRUE (run.text.contains (figure)) << run.text;
}

TEST (RenderTool, HelpDocumentsEveryOptionAndParameter)
{
    const auto run = runTool ({ "--help" }, false);
    ASSERT_EQ (run.exitCode, 0);
    for (const auto* option : { "--preset", "--state", "--param", "--sample-rate", "--block-size", "--tail",
                                "--format", "-o, --output", "--midi-out", "--help", "--version", "MIDI-FILE", "root",
                                "midiEnabled", "midiOut" })
        EXPECT_TRUE (run.text.contains (option)) << option;
}

TEST (RenderTool, VersionIsTheReleaseTheBuildNames)
{
    // --version wins even after an invalid value such as --tail x, exiting 0 and printing only the
    // name and the build's version.
    for (const auto& arguments : { juce::StringArray { "--version" }, juce::StringArray { "--tail", "x", "--version" } })
    {
        const auto run = runTool (arguments, false);
        EXPECT_EQ (run.exitCode, 0) << arguments.joinIntoString (" ");
        EXPECT_EQ (run.text.trim(), juce::String ("starlyre-render ") + starlyre::version) << arguments.joinIntoString (" ");
    }
}
