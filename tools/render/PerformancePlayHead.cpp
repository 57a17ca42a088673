/*
 * Reports the transport at the position last set by moveTo. It always reports playing, and its
 * time, tempo, metre, quarter-note position and bar position are looked up in the tempo map at
 * that sample converted to seconds.
 */
#include "PerformancePlayHead.h"

namespace starlyre::render
{
juce::Optional<juce::AudioPlayHead::PositionInfo> PerformancePlayHead::getPosition() const
{
    const double seconds = (double) position / rate;
    const auto musical = tempo.at (seconds);

    PositionInfo info;
    info.setIsPlaying (true);
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setBpm (musical.bpm);
    info.setTimeSignature (TimeSignature { musical.metre.numerator, musical.metre.denominator });
    info.setPpqPosition (musical.quarterNotes);
    info.setPpqPositionOfLastBarStart (musical.lastBarStart);
    info.setBarCount (musical.bars);
    return info;
}
} // namespace starlyre::render
