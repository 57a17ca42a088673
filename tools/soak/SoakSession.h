#pragma once

#include "processor/PluginProcessor.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

namespace soak
{
/** What one soak run saw. Block times are in nanoseconds, one entry per block, in order. */
struct Findings
{
    std::int64_t blocks = 0;
    std::int64_t nonFiniteSamples = 0;
    float largestMagnitude = 0.0f;
    std::vector<std::int64_t> wallTimes;
    std::vector<std::int64_t> cpuTimes;
    std::vector<std::int64_t> residentBytes; // sampled once per second of audio
    std::int64_t hostActions = 0;
};

/** Minutes of simulated audio: the audio thread renders as fast as it can with MIDI from
    keys, pads, knobs and the strum control, while a second thread, paced by the audio clock,
    automates parameters and loads presets and states, learns, asks for chords, strums and
    ALL OFF. Quiet stretches let every tail decay, where denormals would show. */
class Session
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    static constexpr int blocksPerSecond = (int) (sampleRate / blockSize);

    Session (double audioSeconds, unsigned seed);
    Findings run();

private:
    void renderBlocks();
    void actAsHost();
    void fillMidi (juce::MidiBuffer& midi, bool quiet);
    void hostAction();
    bool inQuietStretch (std::int64_t block) const;

    const std::int64_t totalBlocks;
    std::mt19937 audioRandom;
    std::mt19937 hostRandom;
    StarlyreProcessor processor;
    std::vector<juce::MemoryBlock> savedStates;
    std::atomic<std::int64_t> blocksDone { 0 };
    std::atomic<std::int64_t> hostActed { 0 };
    Findings findings;
};
} // namespace soak
