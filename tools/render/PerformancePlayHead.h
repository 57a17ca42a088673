#pragma once

#include "TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace starlyre::render
{
/** The play head of a sequencer playing a performance: a running transport at the tempo map's
    tempo and position for the block being rendered. */
class PerformancePlayHead : public juce::AudioPlayHead
{
public:
    PerformancePlayHead (const TempoMap& tempoMap, double sampleRate) : tempo (tempoMap), rate (sampleRate) {}

    /** Moves the play head to the first sample of the next block. */
    void moveTo (std::int64_t sample) noexcept { position = sample; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const TempoMap& tempo;
    double rate;
    std::int64_t position = 0;
};
} // namespace starlyre::render
