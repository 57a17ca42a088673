#pragma once

#include <cstdint>
#include <vector>

namespace starlyre::render
{
/** Tempo and metre over time, as a sequencer keeps them: turns seconds into a musical position.
    Before the first change the tempo is 120 beats per minute in 4/4, as in a MIDI file. */
class TempoMap
{
public:
    static constexpr double defaultBpm = 120.0;

    struct Metre
    {
        int numerator = 4;
        int denominator = 4;
    };

    struct Position
    {
        double bpm = defaultBpm;
        double quarterNotes = 0.0;
        double lastBarStart = 0.0;
        std::int64_t bars = 0;
        Metre metre;
    };

    /** Changes are added in time order; a change at the time of the previous one replaces it. */
    void addTempo (double seconds, double bpm);
    void addMetre (double seconds, Metre metre);

    Position at (double seconds) const;
    double secondsAtQuarterNote (double quarterNotes) const;

    struct TempoPoint
    {
        double quarterNotes;
        double bpm;
    };

    /** Every tempo in force, the first at quarter note 0, each with the quarter note it starts on. */
    std::vector<TempoPoint> tempoChanges() const;

private:
    struct TempoChange
    {
        double seconds;
        double quarterNotes;
        double bpm;
    };

    struct MetreChange
    {
        double quarterNotes;
        std::int64_t bars;
        Metre metre;
    };

    double quarterNotesAt (double seconds) const;
    static double quarterNotesPerBar (Metre metre);

    std::vector<TempoChange> tempos { { 0.0, 0.0, defaultBpm } };
    std::vector<MetreChange> metres { { 0.0, 0, {} } };
};
} // namespace starlyre::render
