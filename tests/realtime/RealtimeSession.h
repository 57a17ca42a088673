/*
 * Session owns a processor wired to a TestPlayHead, prepares it for 512-sample blocks and binds
 * MIDI controls. play then runs blocks: before each, a random change may come from outside the
 * audio thread (a parameter, a chord or strum request, transport, bypass). Each block has a random
 * length and random MIDI, including malformed data, and is processed inside the caller's audit. An
 * audit is any callable that takes the work and returns a count; the allocation counter and the
 * sanitizer wrapper both fit. The seeded std::mt19937 makes every session repeat exactly for its
 * seed.
 */
#pragma once

// A long randomised session of everything a player and a host can do, for the real-time checks.
#include "engine/Chords.h"
#include "processor/PluginProcessor.h"

#include <memory>
#include <random>

namespace realtime_test
{
/** A host play head; a planted one allocates to prove the audit sees the audio path. */
struct TestPlayHead : juce::AudioPlayHead
{
    bool playing = false;
    double bpm = 120.0;
    bool plantAllocation = false;

    // The processor reads this while processing, which is how a planted allocation lands inside
    // the audited call.
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Each call allocates a new double and frees the previous one.
        if (plantAllocation)
            planted = std::make_unique<double> (bpm);
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        return info;
    }

    // mutable because getPosition is const.
    mutable std::unique_ptr<double> planted;
};

/** Drives one processor through a long randomised session; returns allocations seen in processBlock. */
class Session
{
public:
    Session (double sampleRate, unsigned seed, bool midiOut = false) : random (seed)
    {
        // The play head and the MIDI output switch are set before prepareToPlay.
        processor.setPlayHead (&playHead);
        processor.set ("midiOut", midiOut ? 1.0f : 0.0f, false);
        processor.prepareToPlay (sampleRate, maximumBlock);
        learnControls();
        buffer.setSize (2, maximumBlock);
        // The MIDI buffer is reserved up front, so any growth caused inside processBlock shows up
        // as an allocation there.
        midi.ensureSize (starlyre::noteout::hostMidiReserveBytes); // what the plug-in wrappers reserve
    }

    /** Plays a number of blocks, each processBlock call run inside audit; sums what audit reports. */
    template <typename Audit>
    std::size_t play (int blocks, Audit&& audit)
    {
        std::size_t allocations = 0;
        for (int b = 0; b < blocks; ++b)
        {
            changeThingsBetweenBlocks();
            // Lengths never exceed maximumBlock, because the view below wraps the 512-sample
            // buffer.
            const int length = pick ({ 1, 2, 17, 64, 128, 255, 256, 480, 512 });
            fillMidi (length);
            // A non-owning view over the preallocated channels, built outside the audit.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, length);

            // The host's bypass runs its own path, with its stop's fade, on the same thread.
            bypassedBlocks += bypassed ? 1 : 0;
            if (bypassed)
                allocations += audit ([&] { processor.processBlockBypassed (view, midi); });
            else
                allocations += audit ([&] { processor.processBlock (view, midi); });
            // After processBlock, the MIDI buffer holds the events the processor sent.
            messagesSent += midi.getNumEvents();
        }
        return allocations;
    }

    TestPlayHead playHead;
    bool bypassed = false;
    int bypassedBlocks = 0;
    int messagesSent = 0; // what processBlock left in the MIDI buffer: the notes sent
    StarlyreProcessor processor;

private:
    static constexpr int maximumBlock = 512;

    // Each entry is equally likely, so repeating an entry raises its odds; the choices must not be
    // empty.
    int pick (std::initializer_list<int> choices)
    {
        std::uniform_int_distribution<size_t> index (0, choices.size() - 1);
        return *(choices.begin() + index (random));
    }

    int uniform (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }

    /** Pads on channel 10 (notes 36..43), knobs on controllers 24..31 of channel 1 in all four
        encoder formats, and the strum plate on controller 1. */
    void learnControls()
    {
        auto& map = processor.controllerMap;
        for (int slot = 0; slot < 8; ++slot)
            map.setBinding (slot, { 1, 10, 36 + slot, 0, true });
        for (int knob = 0; knob < 8; ++knob)
            map.setBinding (8 + knob, { 2, 1, 24 + knob, knob % 4, knob % 2 == 0 });
        map.setBinding (16, { 2, 1, 1, 0, false });
    }

    void changeThingsBetweenBlocks()
    {
        // Cases 0 to 23 act, so about 24 of every 43 blocks get a change. Cases 22 and 23 both
        // toggle bypass, doubling its odds.
        switch (uniform (0, 42))
        {
            case 0: processor.set ("rhythmOn", (float) uniform (0, 1), false); break;
            case 1: processor.set ("rhythm", (float) uniform (0, 5), false); break;
            case 2: processor.set ("hold", (float) uniform (0, 1), false); break;
            case 3: processor.set ("autoBass", (float) uniform (0, 1), false); break;
            case 4: processor.set ("root", (float) uniform (0, starlyre::rootCount - 1), false); break;
            case 5: processor.set ("voice", (float) uniform (0, 2), false); break;
            case 6: processor.set ("octave", (float) uniform (-1, 1), false); break;
            case 7: processor.requestChord (uniform (0, starlyre::rootCount - 1), uniform (0, starlyre::chordTypeCount - 1), uniform (0, 1) == 1); break;
            case 8: processor.requestStrum (uniform (0, starlyre::lastString), 0.7f); break;
            case 9: processor.requestSweep (uniform (0, 1) == 1); break;
            case 10: playHead.playing = ! playHead.playing; break;
            // Tempos from 10 to 500 test both extremes of sync.
            case 11: playHead.bpm = uniform (10, 500); break;
            case 12: processor.set ("sync", (float) uniform (0, 1), false); break;
            case 13:
                // All-off and preset loading are rarer still: 1 in 11 draws of their case.
                if (uniform (0, 10) == 0)
                    processor.requestAllOff();
                break;
            case 14:
                if (uniform (0, 10) == 0)
                    processor.loadPreset (uniform (0, 5));
                break;
            case 15:
                // 300 strum requests land before a single block.
                for (int i = 0; i < 300; ++i) // floods the queue: the next block stops everything
                    processor.requestStrum (i % starlyre::stringCount, 0.5f);
                break;
            case 16: processor.set ("sustain", 6.0f, false); break;
            case 17: processor.set ("autoStrum", (float) uniform (0, 1), false); break;
            case 18: processor.set ("midiEnabled", (float) uniform (0, 1), false); break;
            case 19:
                // Rebinding happens in one of six draws of its case.
                if (uniform (0, 5) == 0)
                    learnControls();
                break;
            // The slot range 0 to 16 covers every bound slot.
            case 20: processor.controllerMap.beginLearn (uniform (0, 16)); break;
            case 21: processor.set ("midiOut", (float) uniform (0, 1), false); break;
            case 22:
            case 23: bypassed = ! bypassed; break;
            default: break;
        }
    }

    void fillMidi (int length)
    {
        midi.clear();
        // Two of the six entries are 0, so a third of blocks carry no MIDI; 40 is a burst.
        const int events = pick ({ 0, 0, 1, 2, 5, 40 });
        for (int e = 0; e < events; ++e)
        {
            const int channel = uniform (1, 16);
            // Positions run from 4 before the block's start to 4 past its end.
            const int position = uniform (-4, length + 4);
            // Outcomes 10 to 13 target the learned pads, knobs and strum plate; 9 falls to the
            // malformed default.
            switch (uniform (0, 13))
            {
                case 0:
                case 1:
                case 2: midi.addEvent (juce::MidiMessage::noteOn (channel, uniform (0, 127), (juce::uint8) uniform (0, 127)), position); break;
                case 3:
                case 4: midi.addEvent (juce::MidiMessage::noteOff (channel, uniform (0, 127)), position); break;
                case 5: midi.addEvent (juce::MidiMessage::controllerEvent (channel, pick ({ 1, 24, 64, 120, 121, 123 }), uniform (0, 127)), position); break;
                case 6: midi.addEvent (juce::MidiMessage::pitchWheel (channel, uniform (0, 16383)), position); break;
                case 10: midi.addEvent (juce::MidiMessage::noteOn (10, uniform (36, 43), (juce::uint8) uniform (1, 127)), position); break;
                case 11: midi.addEvent (juce::MidiMessage::noteOff (10, uniform (36, 43)), position); break;
                case 12: midi.addEvent (juce::MidiMessage::controllerEvent (1, uniform (24, 31), uniform (0, 127)), position); break;
                case 13: midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, uniform (0, 127)), position); break;
                case 7:
                {
                    // A note-on status with only one data byte.
                    const juce::uint8 shortNote[] = { (juce::uint8) (0x90 + channel - 1), 60 };
                    midi.addEvent (shortNote, 2, position);
                    break;
                }
                case 8:
                {
                    // A system exclusive message.
                    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xf7 };
                    midi.addEvent (sysex, (int) sizeof (sysex), position);
                    break;
                }
                default:
                {
                    // A note-on whose first data byte has its top bit set.
                    const juce::uint8 badData[] = { (juce::uint8) (0x90 + channel - 1), 0x80, 0x40 };
                    midi.addEvent (badData, 3, position);
                    break;
                }
            }
        }
    }

    // Seeded in the constructor; every draw in the session comes from it.
    std::mt19937 random;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace realtime_test
