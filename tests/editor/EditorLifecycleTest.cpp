// Hosts open, resize and close the window while the audio thread plays, and destroy the
// processor right after the window: nothing crashes, leaks or leaves a chord held.
#include "EditorTestSupport.h"

#include <random>
#include <thread>

using namespace editor_test;

namespace
{
/** Random short notes: every note ends in its own block. */
void playShortNotes (juce::MidiBuffer& midi, std::mt19937& random)
{
    const int key = 36 + (int) (random() % 48);
    midi.addEvent (juce::MidiMessage::noteOn (1 + (int) (random() % 16), key, 0.7f), (int) (random() % 128));
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 200);
    for (int ch = 2; ch <= 16; ++ch)
        midi.addEvent (juce::MidiMessage::allNotesOff (ch), 201);
}
} // namespace

TEST (EditorLifecycle, OpeningResizingAndClosingWhileTheAudioThreadPlays)
{
    StarlyreProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.set ("hold", 0.0f, false);
    std::mt19937 random (11);

    {
        RenderThread audio (processor, 256, playShortNotes);
        for (int round = 0; round < 40; ++round)
        {
            auto editor = std::make_unique<StarlyreEditor> (processor);
            auto& ui = editor->getImpl();
            const int width = 896 + (int) (random() % (1680 - 896));
            editor->setSize (width, juce::roundToInt (width / (1120.0 / 780.0)));
            editor->timerCallback();
            pumpMessages();
            (void) editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.25f);

            auto& plate = ui.strumPlate;
            mouseDown (plate, { 40.0f, 300.0f });
            mouseDrag (plate, { 260.0f, 300.0f });
            // Closed with a chord button still held down.
            auto& button = *ui.chordButtons[(size_t) (round % 36)];
            mouseDown (button, { 23.0f, 23.0f });
            editor->timerCallback();
            pumpMessages();
        }
        EXPECT_TRUE (audio.stopAfter (200));
    }

    // Every window closed during a press released its chord: nothing is left sounding.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer none;
    processor.processBlock (buffer, none);
    EXPECT_FALSE (ProcessorProbe::chordSounding (processor));
    EXPECT_EQ (ProcessorProbe::queued (processor), 0);
}

TEST (EditorLifecycle, TheProcessorCanGoRightAfterTheWindow)
{
    for (int round = 0; round < 10; ++round)
    {
        auto processor = std::make_unique<StarlyreProcessor>();
        processor->prepareToPlay (48000.0, 512);
        auto editor = std::make_unique<StarlyreEditor> (*processor);
        if (round % 2 == 0)
            openControllerSetup (*editor); // the controller setup open as well

        // Chords chosen on the audio thread leave parameter updates on their way to the window.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + round, 0.9f), 0);
        std::thread ([&] { processor->processBlock (buffer, midi); }).join();
        ASSERT_EQ (processor->value ("root"), (float) ((60 + round) % starlyre::rootCount)) << "the chord reached the parameters";

        editor.reset();
        processor.reset();
        pumpMessages(); // the updates still on their way must find nothing to touch
    }
}
