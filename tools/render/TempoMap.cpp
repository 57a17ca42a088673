/*
 * Turns seconds into a musical position with two lists of changes: tempo changes keyed by seconds,
 * each carrying the quarter note it starts on, and metre changes keyed by quarter notes, each
 * carrying the bar number it starts on. Both lists begin with a default entry at zero, so each
 * lookup searches from the second entry and steps back with std::prev, landing on an entry that is
 * in force. A metre change is placed by converting its seconds through the tempo list, so tempos
 * up to that time should already be added. A change earlier than the previous one is moved to the
 * previous one's time.
 */
#include "TempoMap.h"

#include <algorithm>
#include <cmath>

namespace starlyre::render
{
namespace
{
    // Positions this close to a bar line count as on it, whatever rounding the seconds carried.
    constexpr double onTheLine = 1.0e-9;
} // namespace

void TempoMap::addTempo (double seconds, double bpm)
{
    // NaN, infinite, zero and negative tempos are ignored, and the tempo in force stays.
    if (! (std::isfinite (bpm) && bpm > 0.0))
        return;

    const auto& last = tempos.back();
    const double start = std::max (seconds, last.seconds);
    // The start's quarter note extends the previous tempo: from 120 bpm at 0 s, a change at 3 s
    // starts at 0 + 3 × 120 / 60 = 6 quarter notes.
    const TempoChange change { start, last.quarterNotes + (start - last.seconds) * last.bpm / 60.0, bpm };

    // At the same time no quarter notes have passed, so overwriting the entry only changes its
    // tempo.
    if (start == last.seconds)
        tempos.back() = change;
    else
        tempos.push_back (change);
}

void TempoMap::addMetre (double seconds, Metre metre)
{
    if (metre.numerator < 1 || metre.denominator < 1)
        return;

    // Converts through the tempo list, so metre changes take the tempos added before them.
    const double start = std::max (quarterNotesAt (seconds), metres.back().quarterNotes);
    const auto& last = metres.back();
    // A metre change starts a new bar, even where the previous bar is not complete.
    const auto bars = last.bars + (std::int64_t) std::ceil ((start - last.quarterNotes) / quarterNotesPerBar (last.metre) - onTheLine);
    const MetreChange change { start, bars, metre };

    // A replacement keeps the bar number of the entry it replaces.
    if (start == last.quarterNotes)
        metres.back() = { start, last.bars, metre };
    else
        metres.push_back (change);
}

TempoMap::Position TempoMap::at (double seconds) const
{
    Position position;
    position.quarterNotes = quarterNotesAt (seconds);

    const auto tempo = std::prev (std::upper_bound (tempos.begin() + 1, tempos.end(), seconds,
                                                    [] (double t, const TempoChange& c) { return t < c.seconds; }));
    position.bpm = tempo->bpm;

    // Adding onTheLine makes a position a hair short of a metre change count as inside it.
    const auto metre = std::prev (std::upper_bound (metres.begin() + 1, metres.end(), position.quarterNotes + onTheLine,
                                                    [] (double q, const MetreChange& c) { return q < c.quarterNotes; }));
    const double barLength = quarterNotesPerBar (metre->metre);
    // In 3/4 from quarter note 6 at bar 2, quarter note 13.5 gives floor (7.5 / 3) = 2 bars in:
    // bar 4, whose start is 6 + 2 × 3 = 12.
    const auto barsIn = (std::int64_t) std::floor ((position.quarterNotes - metre->quarterNotes) / barLength + onTheLine);
    position.metre = metre->metre;
    // A position before the change, as from negative seconds, is held at the change's first bar.
    position.bars = metre->bars + std::max (barsIn, (std::int64_t) 0);
    position.lastBarStart = metre->quarterNotes + (double) std::max (barsIn, (std::int64_t) 0) * barLength;
    return position;
}

double TempoMap::quarterNotesAt (double seconds) const
{
    const auto tempo = std::prev (std::upper_bound (tempos.begin() + 1, tempos.end(), seconds,
                                                    [] (double t, const TempoChange& c) { return t < c.seconds; }));
    // From 90 bpm starting at 3 s and quarter note 6, 5 s gives 6 + 2 × 90 / 60 = 9.
    return tempo->quarterNotes + (seconds - tempo->seconds) * tempo->bpm / 60.0;
}

double TempoMap::secondsAtQuarterNote (double quarterNotes) const
{
    // Quarter notes only grow with time, so the same list can be searched by quarter note.
    const auto tempo = std::prev (std::upper_bound (tempos.begin() + 1, tempos.end(), quarterNotes,
                                                    [] (double q, const TempoChange& c) { return q < c.quarterNotes; }));
    return tempo->seconds + (quarterNotes - tempo->quarterNotes) * 60.0 / tempo->bpm;
}

std::vector<TempoMap::TempoPoint> TempoMap::tempoChanges() const
{
    std::vector<TempoPoint> points;
    for (const auto& change : tempos)
        points.push_back ({ change.quarterNotes, change.bpm });
    return points;
}

// 6/8 gives 6 × 4 / 8 = 3 quarter notes per bar.
double TempoMap::quarterNotesPerBar (Metre metre) { return metre.numerator * 4.0 / metre.denominator; }
} // namespace starlyre::render
