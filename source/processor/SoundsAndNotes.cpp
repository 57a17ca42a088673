// Every sound the processor starts in the engine, and the same sounds as note events for the host.
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
namespace noteout = starlyre::noteout;

std::int64_t samplesOf (double seconds, double sampleRate) noexcept
{
    return (std::int64_t) std::llround (seconds * sampleRate);
}
} // namespace

void StarlyreProcessor::playString (int note, float velocity)
{
    const int voice = synth.harp (note, velocity);
    if (voice < 0)
        return;

    // The engine has no release for a plucked string: it rings for the harp's sustain time, so
    // its note lasts that long, unless the string is struck again or its voice is taken first.
    noteOutput.noteOn (noteout::harp, note, velocity, sampleClock, samplesOf ((double) sound.sustain, sampleRate), voice);
}

void StarlyreProcessor::playDrum (int instrument, float velocity)
{
    synth.drum (instrument, velocity);
    if (instrument < 0 || instrument >= starlyre::drumkit::count)
        return;

    // A closed hat chokes a ringing open hat in the engine.
    if (instrument == starlyre::drumkit::closedHat)
        noteOutput.noteOff (noteout::drums, noteout::generalMidiDrumNotes[starlyre::drumkit::openHat], sampleClock);

    const auto& shape = starlyre::drumkit::shapes[(size_t) instrument];
    noteOutput.noteOn (noteout::drums, noteout::generalMidiDrumNotes[(size_t) instrument], velocity, sampleClock,
                       samplesOf (shape.decaySeconds, sampleRate));
}

void StarlyreProcessor::playBass (int note, float velocity)
{
    synth.bass (note, velocity);

    // The engine releases the previous bass note as this one starts.
    noteOutput.endPart (noteout::bass, sampleClock);
    noteOutput.noteOn (noteout::bass, note, velocity, sampleClock, samplesOf (noteout::bassNoteSeconds, sampleRate));
}

void StarlyreProcessor::setPad (const std::array<int, 4>& tones, int count, bool on)
{
    synth.setChord (tones, count, on);
    noteOutput.setPad (tones, on ? count : 0, chordVelocity, sampleClock);
}

void StarlyreProcessor::allSoundOff()
{
    synth.allOff (true);
    noteOutput.endAll (sampleClock);
}

void StarlyreProcessor::writeNoteOutput (juce::MidiBuffer& midiMessages, int length)
{
    midiMessages.clear(); // what came in is input, never echoed
    noteOutput.endDue (sampleClock);

    // Events made outside the block (a reset from the host) go out at its first sample.
    const auto blockStart = sampleClock - length;
    noteOutput.drain ([&] (const noteout::Event& event)
                      {
                          const juce::uint8 bytes[] { event.status, event.note, event.velocity };
                          const auto position = juce::jlimit<std::int64_t> (0, std::max (length - 1, 0), event.sample - blockStart);
                          midiMessages.addEvent (bytes, 3, (int) position);
                      });
}
