#pragma once

#include "Performance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <random>

namespace starlyre::render
{
/** The length of each block a host hands over: always the same, or drawn at random up to a
    largest size, as hosts that follow loop points and automation do. */
class BlockSizes
{
public:
    static BlockSizes fixed (int size) { return BlockSizes (size, false, 0); }
    static BlockSizes varying (int largest, unsigned seed) { return BlockSizes (largest, true, seed); }

    int largest() const noexcept { return maximum; }
    int next();

private:
    BlockSizes (int largestSize, bool draw, unsigned seed);

    int maximum;
    bool random;
    std::mt19937 generator;
};

struct RenderSettings
{
    double sampleRate = 48000.0;
    double tailSeconds = 3.0;
    bool fillWithNoise = false; // hand each block over full of noise, as a careless host might
};

/** Sets a parameter of the processor being rendered, as host automation does between blocks. */
using ParameterWriter = std::function<void (const ParameterChange&)>;

/** Receives every rendered block with the position of its first sample; returns false to stop. */
using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, std::int64_t firstSample)>;

/** Receives the MIDI the processor sent in each block, with the position of the block's first sample. */
using MidiSink = std::function<void (const juce::MidiBuffer& sent, std::int64_t firstSample)>;

/** The samples a render produces: the performance, the tail, and at least its last event. */
std::int64_t renderLength (const Performance& performance, const RenderSettings& settings);

/** Plays a performance through a processor the way a host bounces a track offline: prepares it,
    follows the tempo map with a playing transport, delivers each MIDI event at its sample and
    applies automation at the start of the block it falls in (blocks are split there).
    Returns false when the sink stopped the render. */
bool renderPerformance (juce::AudioProcessor& processor, const Performance& performance,
                        const RenderSettings& settings, BlockSizes& blockSizes,
                        const ParameterWriter& writeParameter, const BlockSink& sink, const MidiSink& sent = {});
} // namespace starlyre::render
