// A session saved by an earlier build loads unchanged and sounds as it did.
//
// fixtures/state-saved-by-1.1.0-main.bin is the state blob that main at 1.1.0 (commit cadb554, before
// the host-facing changes that followed) saved after: preset 4, tone 0.71, the Glass voice, harp
// octave +1, host sync off at 96 BPM, hold off, the rhythm on, root A, chord type Minor 7, master
// -6 dB, a pad on note 36 / channel 10 in action slot 0 and a relative knob on controller 21 in
// slot 9. The .sound.f32 file beside it is what that build played after restoring the blob into a
// new processor: 24 blocks of 512 at 48 kHz, G major pressed in block 1, string 5 struck in block 12
// (left channel, then right, as float32). Its sound was recorded again when the Glass voice's modulation
// came to be limited where its sidebands would fold back past Nyquist: the top strings of that sweep (from
// string 9, about 3 kHz at octave +1) sound a little purer in their attack, by at most 0.0123 a sample;
// everything before them is the earlier build's sound.
//
// fixtures/state-saved-by-main-6c8f3bf.bin is the state main saved just before MIDI out came, built
// from commit 6c8f3bf, after: preset 2, tone 0.4, harp level 0.8, harp octave -1, the Foxtrot rhythm
// on with auto bass, hold on, host sync off at 132 BPM, root D, chord type 7th, master -9 dB and space
// 0.3, with the generic keyboard's controller map; its .sound.f32 is the same performance played after
// restoring it, recorded by that build.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using Binding = instruments::ControllerMap::Binding;

constexpr int blocks = 24, blockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr int chordBlock = 1, strumBlock = 12;
// The engine may move from its reference render by this much per sample; an earlier build's
// sound is held to the same bound.
constexpr float soundBound = 1.5e-5f;

const juce::File fixtures { STARLYRE_STATE_FIXTURES };

const char* const firstFixture = "state-saved-by-1.1.0-main";
const char* const beforeMidiOutFixture = "state-saved-by-main-6c8f3bf";

juce::MemoryBlock earlierState (const char* fixture = firstFixture)
{
    juce::MemoryBlock blob;
    fixtures.getChildFile (juce::String (fixture) + ".bin").loadFileAsData (blob);
    return blob;
}

/** The fixture's performance, played as the earlier build played it. */
juce::AudioBuffer<float> playAfterRestoring (const juce::MemoryBlock& state)
{
    StarlyreProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize), all (2, blocks * blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == chordBlock)
            processor.requestChord (7, 0, true);
        if (b == strumBlock)
            processor.requestStrum (5, 0.9f);
        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            all.copyFrom (channel, b * blockSize, buffer, channel, 0, blockSize);
    }
    return all;
}
} // namespace

TEST (EarlierSession, LoadsWithEveryValueTheEarlierBuildSaved)
{
    const auto state = earlierState();
    ASSERT_GT (state.getSize(), 0u) << fixtures.getFullPathName();

    StarlyreProcessor processor;
    ASSERT_TRUE (processor.canRestoreState (state.getData(), (int) state.getSize()));
    processor.setStateInformation (state.getData(), (int) state.getSize());

    struct Expected
    {
        const char* id;
        float value;
    };
    const Expected values[] { { "tone", 0.71f },  { "voice", 2.0f },    { "octave", 1.0f },  { "sync", 0.0f },
                              { "tempo", 96.0f }, { "hold", 0.0f },     { "rhythmOn", 1.0f }, { "root", 9.0f },
                              { "quality", 4.0f }, { "volume", -6.0f }, { "rhythm", 5.0f },   { "sustain", 2.8f },
                              { "midiEnabled", 0.0f } };
    for (const auto& v : values)
        EXPECT_NEAR (processor.value (v.id), v.value, 1.0e-4f) << v.id;
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_FALSE (processor.playsFromKeyboard()) << "the computer keyboard plays only when a session says so";
    EXPECT_TRUE (processor.controllerMap.binding (0) == Binding ({ 1, 10, 36, 0, true }));
    EXPECT_TRUE (processor.controllerMap.binding (9) == Binding ({ 2, 1, 21, 2, false }));

    // Saved again, it says the same: one blob for the same session.
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    EXPECT_TRUE (again == state);
}

TEST (EarlierSession, SoundsAsTheEarlierBuildPlayedIt)
{
    for (const auto* fixture : { firstFixture, beforeMidiOutFixture })
    {
        SCOPED_TRACE (fixture);
        juce::MemoryBlock recorded;
        ASSERT_TRUE (fixtures.getChildFile (juce::String (fixture) + ".sound.f32").loadFileAsData (recorded));
        ASSERT_EQ (recorded.getSize(), (size_t) (2 * blocks * blockSize) * sizeof (float));
        const auto* earlier = static_cast<const float*> (recorded.getData());

        const auto now = playAfterRestoring (earlierState (fixture));
        float largest = 0.0f, peak = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < now.getNumSamples(); ++i)
            {
                const float then = earlier[channel * now.getNumSamples() + i];
                largest = std::max (largest, std::abs (now.getSample (channel, i) - then));
                peak = std::max (peak, std::abs (then));
            }
        EXPECT_GT (peak, 0.1f) << "the recorded performance sounds";
        EXPECT_LE (largest, soundBound);
        std::printf ("largest difference from %s's sound: %g\n", fixture, (double) largest);
    }
}

TEST (EarlierSession, TheStateSavedJustBeforeMidiOutLoadsWithItOffAndSavesBackTheSame)
{
    for (const auto* fixture : { firstFixture, beforeMidiOutFixture })
    {
        SCOPED_TRACE (fixture);
        const auto state = earlierState (fixture);
        ASSERT_GT (state.getSize(), 0u);
        StarlyreProcessor processor;
        processor.set ("midiOut", 1.0f, false); // on before: the earlier session had none, so it goes off
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.value ("midiOut"), 0.0f);

        juce::MemoryBlock again;
        processor.getStateInformation (again);
        EXPECT_TRUE (again == state);
    }

    StarlyreProcessor processor;
    const auto state = earlierState (beforeMidiOutFixture);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    const std::pair<const char*, float> values[] { { "tone", 0.4f },    { "harpLevel", 0.8f }, { "octave", -1.0f },
                                                   { "rhythm", 4.0f },  { "rhythmOn", 1.0f },  { "autoBass", 1.0f },
                                                   { "hold", 1.0f },    { "sync", 0.0f },      { "tempo", 132.0f },
                                                   { "root", 2.0f },    { "quality", 2.0f },   { "volume", -9.0f },
                                                   { "space", 0.3f },   { "voice", 1.0f },     { "sustain", 2.3f },
                                                   { "midiEnabled", 0.0f } };
    for (const auto& [id, value] : values)
        EXPECT_NEAR (processor.value (id), value, 1.0e-4f) << id;
    EXPECT_EQ (processor.getCurrentProgram(), 1);
}
