/*
 * Drives one StarlyreProcessor from two threads: run starts a host thread in actAsHost, renders
 * every block on the calling thread, then joins and hands back the findings. The audio loop times
 * each block on the wall and thread-CPU clocks, scans its samples, samples resident memory once
 * per audio second and publishes blocksDone. The host thread takes one action per two finished
 * blocks and publishes hostActed, which the audio loop waits on when the host lags too far. Quiet
 * stretches stop both the MIDI and the host actions, so tails can decay.
 */
#include "SoakSession.h"

#include "BlockTimes.h"

#include "engine/Chords.h"
#include "processor/Parameters.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace soak
{
namespace
{
// With 20 and 6, seconds 14 to 19 of every 20 are quiet.
constexpr int quietEverySeconds = 20; // the last few seconds of every 20 carry no MIDI and no host action
constexpr int quietSeconds = 6;
constexpr int blocksPerHostAction = 2; // about one host action every 10 ms of audio
// How many host actions the audio thread lets the host fall behind before it waits.
constexpr std::int64_t hostLagLimit = 4;

std::int64_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::int64_t pages = 0, resident = 0;
    // The second field of statm is resident pages; if the file cannot be read, resident stays 0
    // and so does the result.
    statm >> pages >> resident;
    return resident * (std::int64_t) sysconf (_SC_PAGESIZE);
}
} // namespace

// The block count truncates: 600 s gives 600 x 48000 / 256 = 112500 blocks.
Session::Session (double audioSeconds, unsigned seed)
    : totalBlocks ((std::int64_t) (audioSeconds * sampleRate / blockSize)), audioRandom (seed), hostRandom (seed + 1)
{
    processor.prepareToPlay (sampleRate, blockSize);
    processor.controllerMap.selectAkai();
    // Filled in now, so that the pages holding the times are resident before memory is measured.
    findings.wallTimes.assign ((size_t) totalBlocks, 0);
    findings.cpuTimes.assign ((size_t) totalBlocks, 0);
    // One sample per blocksPerSecond blocks, counting block 0, hence the extra entry.
    findings.residentBytes.reserve ((size_t) (totalBlocks / blocksPerSecond + 1));

    // States to restore later: the defaults, every preset, and a custom mapping.
    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        // The loop leaves the last program selected when rendering starts.
        processor.setCurrentProgram (program);
        savedStates.emplace_back();
        processor.getStateInformation (savedStates.back());
    }
}

Findings Session::run()
{
    // The host thread starts first and is joined before findings are moved, so no thread touches
    // them afterwards.
    std::thread host ([this] { actAsHost(); });
    renderBlocks();
    host.join();
    return std::move (findings);
}

bool Session::inQuietStretch (std::int64_t block) const
{
    // A "second" is blocksPerSecond = 187 blocks (48000 / 256 truncated); block 3000 is second 16,
    // and 16 % 20 = 16 >= 14, so it is quiet.
    return (block / blocksPerSecond) % quietEverySeconds >= quietEverySeconds - quietSeconds;
}

void Session::renderBlocks()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    for (std::int64_t block = 0; block < totalBlocks; ++block)
    {
        // A real message thread has all the time between two blocks; here it must keep up.
        while (hostActed.load() + hostLagLimit < block / blocksPerHostAction)
            std::this_thread::yield();

        midi.clear();
        fillMidi (midi, inQuietStretch (block));

        // The wall clock is started first and stopped last, so the wall time encloses the CPU
        // measurement.
        const auto wallStart = nanoseconds (CLOCK_MONOTONIC);
        const auto cpuStart = nanoseconds (CLOCK_THREAD_CPUTIME_ID);
        processor.processBlock (buffer, midi);
        findings.cpuTimes[(size_t) block] = nanoseconds (CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        findings.wallTimes[(size_t) block] = nanoseconds (CLOCK_MONOTONIC) - wallStart;

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // Non-finite samples are only counted, so one NaN cannot spoil the largest
                // magnitude.
                const float x = buffer.getSample (channel, i);
                if (! std::isfinite (x))
                    ++findings.nonFiniteSamples;
                else
                    findings.largestMagnitude = std::max (findings.largestMagnitude, std::abs (x));
            }
        }

        if (block % blocksPerSecond == 0)
            findings.residentBytes.push_back (residentBytes());

        // Published only after the block's findings are written, so the host never acts ahead of a
        // finished block.
        blocksDone.store (block + 1);
    }

    findings.blocks = totalBlocks;
}

void Session::fillMidi (juce::MidiBuffer& midi, bool quiet)
{
    if (quiet)
        return;

    std::uniform_int_distribution<int> position (0, blockSize - 1), data (0, 127), percent (0, 99);
    // chance (p) is true p times in 100, so chance (4) adds an event to about 4% of blocks.
    const auto chance = [&] (int p) { return percent (audioRandom) < p; };

    if (chance (4))
        midi.addEvent (juce::MidiMessage::noteOn (1 + data (audioRandom) % 4, 36 + data (audioRandom) % 48, (juce::uint8) (1 + data (audioRandom))), position (audioRandom));
    if (chance (4))
        midi.addEvent (juce::MidiMessage::noteOff (1 + data (audioRandom) % 4, 36 + data (audioRandom) % 48), position (audioRandom));
    if (chance (3))
        midi.addEvent (juce::MidiMessage::noteOn (10, 36 + data (audioRandom) % 8, (juce::uint8) 100), position (audioRandom));
    if (chance (3))
        midi.addEvent (juce::MidiMessage::noteOff (10, 36 + data (audioRandom) % 8), position (audioRandom));
    if (chance (6))
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 24 + data (audioRandom) % 8, data (audioRandom)), position (audioRandom));
    if (chance (5))
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, data (audioRandom)), position (audioRandom));
    if (chance (1))
        midi.addEvent (juce::MidiMessage::controllerEvent (1 + data (audioRandom) % 4, 64, data (audioRandom)), position (audioRandom));
    if (chance (1))
        midi.addEvent (juce::MidiMessage::allNotesOff (1 + data (audioRandom) % 4), position (audioRandom));
}

void Session::actAsHost()
{
    std::int64_t acted = 0;
    while (true)
    {
        const auto done = blocksDone.load();
        if (done >= totalBlocks)
            break;

        // Each finished pair of blocks allows one more action; acted also counts the pairs skipped
        // in quiet stretches.
        if (done / blocksPerHostAction > acted)
        {
            ++acted;
            if (! inQuietStretch (acted * blocksPerHostAction))
            {
                hostAction();
                ++findings.hostActions;
            }
            // hostActed advances even when the action was skipped, otherwise the audio thread
            // would stall in every quiet stretch.
            hostActed.store (acted);
        }
        else
        {
            std::this_thread::yield();
        }
    }
}

void Session::hostAction()
{
    using starlyre::parameters::ids;
    using starlyre::parameters::macroIds;
    std::uniform_int_distribution<int> permille (0, 999);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    // pick takes a 0..999 draw modulo count.
    const auto pick = [&] (int count) { return permille (hostRandom) % count; };
    // Automation as the plug-in wrappers apply a host's lanes.
    const auto automate = [&] (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValue (value);
        // The value is set and then listeners are told, matching what the wrappers do for
        // automation.
        p->sendValueChangedMessageToListeners (value);
    };

    // Mostly what a session does all the time: lanes moving the sound controls and the player's
    // chords and strums. Now and then a switch, a preset, a state, a learn or ALL OFF.
    const int roll = permille (hostRandom);
    // Cumulative thresholds out of 1000: 55% macro lanes, 5% any parameter, 2% rhythm on, 12%
    // chords, 16% strums, then the rarer actions.
    if (roll < 550)
        automate (macroIds[(size_t) pick ((int) macroIds.size())], normalised (hostRandom));
    else if (roll < 600)
        automate (ids[(size_t) pick ((int) ids.size())], normalised (hostRandom));
    else if (roll < 620)
        automate ("rhythmOn", 1.0f);
    else if (roll < 740)
        processor.requestChord (pick (starlyre::rootCount), pick (starlyre::chordTypeCount), pick (10) < 6);
    else if (roll < 900)
        processor.requestStrum (pick (starlyre::stringCount), normalised (hostRandom));
    else if (roll < 930)
        processor.requestSweep (pick (2) == 0);
    else if (roll < 945)
        processor.setCurrentProgram (pick (processor.getNumPrograms()));
    else if (roll < 960)
    {
        const auto& state = savedStates[(size_t) pick ((int) savedStates.size())];
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }
    else if (roll < 975)
    {
        juce::MemoryBlock state;
        // The state is fetched and dropped, exercising saving while blocks render.
        processor.getStateInformation (state);
    }
    else if (roll < 985)
        processor.controllerMap.beginLearn (pick (instruments::ControllerMap::slotCount));
    else if (roll < 995)
        processor.controllerMap.cancelLearn();
    else
        processor.requestAllOff();
}
} // namespace soak
