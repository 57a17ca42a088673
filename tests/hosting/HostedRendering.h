#pragma once

// What the hosting tests share: one performance, rendering it through any processor (the
// instrument itself or a hosted plug-in), and checking every block on the way.
#include "OfflineRenderer.h"
#include "processor/PluginProcessor.h"

namespace hosting_test
{
using starlyre::render::BlockSizes;
using starlyre::render::ParameterChange;
using starlyre::render::ParameterWriter;
using starlyre::render::Performance;

/** About four seconds of playing: keys on several channels, the sustain pedal, a controller,
    a tempo change, and automation of the chord type, the rhythm and the hold switch. Tempos
    are ones a 32-bit float holds exactly, as LV2 hands tempo over in one. */
Performance performance();

/** The same performance with MIDI out switched on from its start. */
Performance midiOutPerformance();

/** A MIDI message a processor sent, at its sample in the render. */
struct SentMessage
{
    std::int64_t sample;
    std::vector<juce::uint8> bytes;

    bool operator== (const SentMessage& other) const { return sample == other.sample && bytes == other.bytes; }
};

struct Rendered
{
    juce::AudioBuffer<float> audio;
    int blocks = 0;
    int blocksWithBadSamples = 0; // NaN, infinity or subnormal anywhere in the block
    std::vector<SentMessage> sent;
};

/** Renders the performance through a processor; hosted plug-ins get their blocks full of noise. */
Rendered render (juce::AudioProcessor& processor, const Performance& played, double sampleRate, BlockSizes sizes,
                 bool noisyBlocks, const ParameterWriter& writeParameter);

/** The same, with the instrument's legacy controller mapping on: controller 1 moves the strum
    plate, so when a controller arrives decides when a string sounds. */
Performance strumControlPerformance();

/** Automation written straight into the instrument's parameters. */
ParameterWriter directAutomation (StarlyreProcessor& processor);

/** When the processor gets controller changes. The framework's VST3 hosting passes controllers
    to the plug-in as parameter changes, and its parameter queues keep neither sample offsets nor
    more than one value: each controller reaches the plug-in at the start of the block, with the
    last value it had in the block, ahead of the block's notes. */
enum class ControllerTiming
{
    asPlayed,
    asVst3HostDelivers
};

/** The instrument rendered directly, optionally from a saved state. */
Rendered renderDirectly (const Performance& played, double sampleRate, BlockSizes sizes,
                         const juce::MemoryBlock* state = nullptr, ControllerTiming timing = ControllerTiming::asPlayed);

/** Runs one short block, so that a hosted plug-in takes what its host has queued (the host hands
    parameter and program changes over with the next block). */
void settle (juce::AudioProcessor& processor);

/** Largest difference between two renders, or infinity when their lengths differ. */
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** The tolerance between hosted and direct renders. */
constexpr float hostedTolerance = 1.0e-6f;

/** Block sizes of one case: a fixed size, or 0 for sizes varying at random up to 1024. */
BlockSizes blockSizes (int size);
} // namespace hosting_test
