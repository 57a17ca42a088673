// Hosts automate parameters, load presets and restore state on their own threads while the
// audio thread renders. The output stays sound, and what the host wrote last is what plays.
// The ThreadSanitizer build runs these to find unsynchronised sharing.
#include "../instruments/PausedWriter.h"
#include "ProcessorHarness.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace
{
/** Chords from keys, learned pads and knobs, the strum control and a sustain pedal, at random positions. */
void playEverything (juce::MidiBuffer& midi, std::mt19937& random)
{
    const auto position = [&] { return (int) (random() % 256); };
    const auto data = [&] { return (int) (random() % 128); };
    midi.addEvent (juce::MidiMessage::noteOn (1 + (int) (random() % 16), data(), (juce::uint8) (1 + random() % 127)), position());
    midi.addEvent (juce::MidiMessage::noteOff (1 + (int) (random() % 16), data()), position());
    midi.addEvent (juce::MidiMessage::noteOn (10, 36 + (int) (random() % 8), (juce::uint8) 100), position());
    midi.addEvent (juce::MidiMessage::noteOff (10, 36 + (int) (random() % 8)), position());
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 24 + (int) (random() % 8), data()), position());
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, data()), position());
    midi.addEvent (juce::MidiMessage::controllerEvent (1 + (int) (random() % 16), 64, data()), position());
}

juce::MemoryBlock savedState (StarlyreProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** Parameters that only the host writes: the audio thread itself writes root, quality (chord
    selection, pads) and rhythmOn (ALL OFF), and the knobs move the eight sound controls. */
constexpr std::array<const char*, 10> hostOnlyParameters { "voice", "rhythm", "autoBass", "hold", "autoStrum",
                                                           "sync", "tempo", "octave", "midiEnabled", "midiOut" };
} // namespace

TEST (ProcessorThreads, HostAutomationWhileBlocksRender)
{
    Harness h (48000.0, 256);
    h.processor.controllerMap.selectAkai();
    std::mt19937 random (5);
    std::array<float, starlyre::parameters::count> lastWritten {};
    lastWritten.fill (-1.0f);

    {
        RenderThread audio (h.processor, 256, playEverything);

        // The host's automation thread, applied as the plug-in wrappers apply it, for as long
        // as a good number of blocks take to render.
        for (int write = 0; write < 6000 || audio.blocksPlayed() < 200; ++write)
        {
            const auto index = random() % starlyre::parameters::count;
            auto* parameter = h.processor.parameters.getParameter (starlyre::parameters::ids[index]);
            const float normalised = (float) (random() % 1001) / 1000.0f;
            parameter->setValue (normalised);
            parameter->sendValueChangedMessageToListeners (normalised);
            lastWritten[index] = normalised;
            if (write % 16 == 0)
                std::this_thread::yield();
        }

        EXPECT_TRUE (audio.stopAfter (200));
    }

    // The host's last values stand, and the sound controls reach the engine at the next block.
    h.block (64);
    for (const auto* id : hostOnlyParameters)
    {
        const auto index = (size_t) starlyre::parameters::indexOf (id);
        ASSERT_GE (lastWritten[index], 0.0f) << id << " was never automated";
        EXPECT_EQ (h.processor.value (id), h.processor.parameters.getParameter (id)->convertFrom0to1 (lastWritten[index])) << id;
    }

    const auto& sound = ProcessorProbe::sound (h.processor);
    EXPECT_EQ (sound.voice, (int) h.processor.value ("voice"));
    EXPECT_EQ (sound.tone, h.processor.value ("tone"));
    EXPECT_EQ (sound.sustain, h.processor.value ("sustain"));
    EXPECT_EQ (sound.volume, h.processor.value ("volume"));
}

TEST (ProcessorThreads, PresetsStateAndLearnsWhileBlocksRender)
{
    Harness h (48000.0, 256);
    const auto initial = savedState (h.processor);
    h.processor.controllerMap.selectAkai();
    const auto withPads = savedState (h.processor);
    std::mt19937 random (9);

    {
        RenderThread audio (h.processor, 256, playEverything);

        // The host's message thread: programs, saves and restores, the window's requests and
        // the controller panel's learns, all while blocks render.
        for (int round = 0; round < 600 || audio.blocksPlayed() < 200; ++round)
        {
            switch (random() % 7)
            {
                case 0: h.processor.setCurrentProgram ((int) (random() % 6)); break;
                case 1: (void) savedState (h.processor); break;
                case 2:
                {
                    const auto& blob = random() % 2 == 0 ? initial : withPads;
                    h.processor.setStateInformation (blob.getData(), (int) blob.getSize());
                    break;
                }
                case 3: h.processor.requestChord ((int) (random() % starlyre::rootCount), (int) (random() % starlyre::chordTypeCount),
                                                  random() % 2 == 0); break;
                case 4: h.processor.requestStrum ((int) (random() % starlyre::stringCount), 0.7f); break;
                case 5: h.processor.controllerMap.beginLearn ((int) (random() % 17)); break;
                default: h.processor.controllerMap.cancelLearn(); break;
            }
            if (round % 8 == 0)
                std::this_thread::yield();
        }

        EXPECT_TRUE (audio.stopAfter (200));
    }

    // Whatever the race left behind is a state that saves and restores to itself.
    h.block (64);
    const auto settled = savedState (h.processor);
    h.processor.setStateInformation (settled.getData(), (int) settled.getSize());
    h.block (64);
    EXPECT_EQ (savedState (h.processor), settled);
}

TEST (ProcessorThreads, TheLegacySwitchDuringAMappingChangeTakesEffectWholeAfterIt)
{
    using Map = instruments::ControllerMap;
    Harness h;
    h.block (64);
    Map akai ("Starlyre", true, juce::File());
    akai.selectAkai();
    const auto legacy = Map::legacyBindings (true);
    const auto expectMapping = [&] (auto&& expected)
    {
        for (int slot = 0; slot < Map::slotCount; ++slot)
            EXPECT_EQ (h.processor.controllerMap.binding (slot).pack(), expected (slot).pack()) << "slot " << slot;
    };

    {
        // The host switches the legacy mapping on while the editor's profile change is halfway.
        instruments::test::PausedWriter message ([&] { h.processor.controllerMap.selectAkai(); }, Map::firstKnobSlot);
        h.processor.set ("midiEnabled", 1.0f, false);
        h.block (64);
    }
    expectMapping ([&] (int slot) { return akai.binding (slot); });

    // The switch came last, so its table is what plays from the next block on.
    h.block (64);
    expectMapping ([&] (int slot) { return legacy[(size_t) slot]; });
    EXPECT_EQ (h.processor.controllerMap.profileKind(), Map::ProfileKind::custom);
}
