// Every way the whole sound stops (a stop request, MIDI's all-sound-off, a preset, a restored state, the host's
// transport or reset, the host's bypass) fades it out instead of cutting it, and then leaves silence.
#include "NoteRecording.h"
#include "ProcessorHarness.h"

#include "../engine/SoundAnalysis.h"
#include "engine/Synth.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace analysis = starlyre::analysis;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

struct StopEvent
{
    const char* name;
    std::function<void (Harness&)> stop; // runs the block the stop lands in
    bool silentAfter;                    // a preset may start sounds of its own
};

void blockWithStop (Harness& h, const std::function<void()>& request)
{
    request();
    h.block (blockSize);
}

void bypassedBlock (Harness& h, const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
{
    h.buffer.setSize (2, blockSize, false, false, true);
    h.midi.clear();
    for (const auto& [position, message] : events)
        h.midi.addEvent (message, position);
    h.processor.processBlockBypassed (h.buffer, h.midi);
}

const std::vector<StopEvent> stopEvents {
    { "ALL OFF", [] (Harness& h) { blockWithStop (h, [&] { h.processor.requestAllOff(); }); }, true },
    { "all sound off", [] (Harness& h) { h.block (blockSize, { { 100, juce::MidiMessage::allSoundOff (1) } }); }, true },
    { "preset change", [] (Harness& h) { blockWithStop (h, [&] { h.processor.setCurrentProgram (1); }); }, false },
    { "restored state",
      [] (Harness& h) {
          juce::MemoryBlock state;
          h.processor.getStateInformation (state);
          blockWithStop (h, [&] { h.processor.setStateInformation (state.getData(), (int) state.getSize()); });
      },
      true },
    { "transport stop", [] (Harness& h) { blockWithStop (h, [&] { h.playHead.playing = false; }); }, true },
    { "host reset", [] (Harness& h) { blockWithStop (h, [&] { h.processor.reset(); }); }, true },
    { "bypass", [] (Harness& h) { bypassedBlock (h); }, true },
};

TEST (StopsAndBypass, EveryStopFadesTheSoundOutWithoutAClick)
{
    for (const auto& event : stopEvents)
    {
        SCOPED_TRACE (event.name);
        Harness h (rate, blockSize);
        h.playHead.playing = true;
        // The pad alone, whose own steps are small, with the ambience ringing with it.
        for (const char* id : { "harpLevel", "autoStrum", "drumLevel", "bassLevel" })
            h.setParameter (id, 0.0f);
        h.setParameter ("space", 0.6f);
        h.note (1, 60, 0.8f);

        std::vector<float> left;
        const auto keep = [&] { left.insert (left.end(), h.buffer.getReadPointer (0), h.buffer.getReadPointer (0) + h.buffer.getNumSamples()); };
        for (int b = 0; b < (int) (0.5 * rate) / blockSize; ++b)
        {
            h.block (blockSize);
            keep();
        }
        const auto stopBlock = left.size();
        event.stop (h);
        keep();
        for (int b = 0; b < 20; ++b)
        {
            if (event.name == std::string ("bypass"))
                bypassedBlock (h);
            else
                h.block (blockSize);
            keep();
        }

        const double ownStep = analysis::largestStep (left, stopBlock - (size_t) (analysis::ownStepSeconds * rate), stopBlock);
        ASSERT_GT (ownStep, 0.0) << "the chord should sound before the stop";
        EXPECT_LE (analysis::largestStep (left, stopBlock - 1, left.size()), ownStep) << "a step larger than the sound's own";
        const auto silentFrom = stopBlock + blockSize + (size_t) (starlyre::Synth::stopFadeSeconds * rate);
        if (event.silentAfter)
        {
            EXPECT_TRUE (std::all_of (left.begin() + (std::ptrdiff_t) silentFrom, left.end(), [] (float x) { return x == 0.0f; }))
                << "silent once the fade is over";
        }
    }
}

TEST (StopsAndBypass, BypassEndsEveryOpenNoteAndThenSendsNothing)
{
    Harness h (rate, blockSize);
    h.setParameter ("midiOut", 1.0f);
    h.setParameter ("rhythmOn", 1.0f);
    std::vector<SentNote> sent;
    const auto record = [&] (std::int64_t start) { recordBlock (h.midi, start, sent); };

    auto start = h.clock();
    h.block (blockSize, { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) } });
    record (start);
    for (int b = 0; b < 40; ++b)
    {
        start = h.clock();
        h.block (blockSize);
        record (start);
    }
    ASSERT_FALSE (sent.empty());

    // The first bypassed block ends every note still on, at its first sample, and plays none of its own keys.
    const auto firstBypassed = h.clock();
    const auto before = sent.size();
    bypassedBlock (h, { { 10, juce::MidiMessage::noteOn (1, 67, 0.8f) }, { 20, juce::MidiMessage::controllerEvent (1, 64, 127) } });
    record (firstBypassed);
    EXPECT_EQ (problemsWith (sent), "") << "every note is closed by the first bypassed block";
    for (size_t i = before; i < sent.size(); ++i)
    {
        EXPECT_FALSE (sent[i].on) << sent[i];
        EXPECT_EQ (sent[i].sample, firstBypassed) << sent[i];
    }

    // Later bypassed blocks send nothing at all, whatever comes in.
    for (int b = 0; b < 10; ++b)
    {
        bypassedBlock (h, { { 0, juce::MidiMessage::noteOn (1, 65, 0.8f) }, { 5, juce::MidiMessage::noteOff (1, 65) } });
        EXPECT_TRUE (h.midi.isEmpty()) << "block " << b << " of the bypass";
    }
    EXPECT_EQ (h.processor.activeRoot.load(), -1) << "keys that came in while bypassed are not played";
    EXPECT_EQ (h.processor.activeStep.load(), -1);

    // Back from the bypass, the instrument plays and sends again.
    start = h.clock();
    h.block (blockSize, { { 0, juce::MidiMessage::noteOn (1, 62, 0.8f) } });
    record (start);
    EXPECT_EQ (h.processor.activeRoot.load(), 2);
    EXPECT_TRUE (std::any_of (sent.begin() + (std::ptrdiff_t) before, sent.end(), [] (const SentNote& n) { return n.on; }));
}
} // namespace
