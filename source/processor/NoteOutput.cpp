/*
 * Turns what the instrument sounds into MIDI note events a host can record. For each part and key
 * it remembers when the open note ends, or that it is closed, and queues note-ons and note-offs in
 * a fixed buffer that drain empties. Timed notes are ended lazily: each call first runs endDue up
 * to now + 1, so notes that have run out queue their note-offs ahead of new events and the queue
 * stays in time order. Harp notes remember their engine voice, so reusing a voice ends its old
 * note. nextEnd holds the earliest end, so endDue returns at once when nothing is due.
 */
#include "processor/NoteOutput.h"

#include <algorithm>
#include <cmath>

namespace starlyre::noteout
{
namespace
{
    constexpr std::uint8_t noteOffStatus = 0x80, noteOnStatus = 0x90;

    bool isKey (int note) noexcept { return note >= 0 && note < keyCount; }
} // namespace

std::uint8_t midiVelocity (float velocity) noexcept
{
    // A non-finite velocity becomes 1. For example, 0.5 × 127 = 63.5 rounds to 64, and 0 is
    // clamped up to 1, so a note-on never carries velocity 0, which MIDI reads as a note-off.
    const float scaled = std::isfinite (velocity) ? std::round (velocity * (float) highestVelocity) : 1.0f;
    return (std::uint8_t) std::clamp (scaled, 1.0f, (float) highestVelocity);
}

NoteOutput::NoteOutput() noexcept
{
    for (auto& part : ends)
        part.fill (closed);
    harpVoiceOf.fill ((std::int8_t) noVoice);
}

void NoteOutput::setEnabled (bool on, std::int64_t now) noexcept
{
    if (isEnabled && ! on)
        endAll (now);
    isEnabled = on;
}

void NoteOutput::noteOn (Part part, int note, float velocity, std::int64_t now, std::int64_t length, int voice) noexcept
{
    if (! isEnabled || ! isKey (note))
        return;

    // Ending up to now + 1 also closes notes that end exactly at now, so their note-offs come
    // before this note-on.
    endDue (now + 1);
    if (part == harp)
        endVoice (voice, now);
    if (ends[(size_t) part][(size_t) note] != closed)
        close (part, note, now); // struck again while it rings: one note at a time per key

    // Room for this note-on and, later, every open note's note-off.
    if (pendingCount + openCount + 2 > eventCapacity)
        return;

    push ((std::uint8_t) (noteOnStatus | (channels[(size_t) part] - 1)), note, midiVelocity (velocity), now);
    // A length of zero or less still lasts one sample, so the note-off follows the note-on; for
    // example, now 1000 and length 0 give an end of 1001.
    const auto end = length == noEnd ? noEnd : now + std::max<std::int64_t> (length, 1);
    ends[(size_t) part][(size_t) note] = end;
    if (part == harp)
        harpVoiceOf[(size_t) note] = (std::int8_t) voice;
    ++openCount;
    nextEnd = std::min (nextEnd, end);
}

void NoteOutput::noteOff (Part part, int note, std::int64_t now) noexcept
{
    if (! isKey (note))
        return;
    endDue (now + 1);
    if (ends[(size_t) part][(size_t) note] != closed)
        close (part, note, now);
}

void NoteOutput::setPad (const std::array<int, 4>& notes, int count, float velocity, std::int64_t now) noexcept
{
    const auto first = notes.begin(), last = notes.begin() + std::clamp (count, 0, (int) notes.size());
    // Pad notes missing from the new chord end first. For example, going from C E G to A C E ends
    // G, starts A, and leaves C and E open.
    for (int note = 0; note < keyCount; ++note)
        if (ends[pad][(size_t) note] != closed && std::find (first, last, note) == last)
            noteOff (pad, note, now);

    // A tone the new chord shares keeps sounding, as the engine keeps it on its voice.
    for (auto it = first; it != last; ++it)
        if (isKey (*it) && ends[pad][(size_t) *it] == closed)
            noteOn (pad, *it, velocity, now, noEnd);
}

void NoteOutput::endPart (Part part, std::int64_t now) noexcept
{
    if (openCount == 0)
        return;
    endDue (now + 1);
    for (int note = 0; note < keyCount; ++note)
        if (ends[(size_t) part][(size_t) note] != closed)
            close (part, note, now);
    // The notes just closed may have held the earliest end, so it is searched again.
    findNextEnd();
}

void NoteOutput::endAll (std::int64_t now) noexcept
{
    for (int part = 0; part < partCount; ++part)
        endPart ((Part) part, now);
}

void NoteOutput::endDue (std::int64_t until) noexcept
{
    // Each pass closes every note ending at the earliest time and then finds the next earliest, so
    // note-offs queue in rising time. Notes with noEnd are never due, because no until exceeds the
    // largest int64.
    while (nextEnd < until)
    {
        const auto due = nextEnd;
        for (int part = 0; part < partCount; ++part)
            for (int note = 0; note < keyCount; ++note)
                if (ends[(size_t) part][(size_t) note] == due)
                    close ((Part) part, note, due);
        findNextEnd();
    }
}

bool NoteOutput::isOpen (Part part, int note) const noexcept
{
    return isKey (note) && ends[(size_t) part][(size_t) note] != closed;
}

void NoteOutput::push (std::uint8_t status, int note, std::uint8_t velocity, std::int64_t now) noexcept
{
    // Events past eventCapacity are dropped. noteOn admits a note only while room remains for
    // every open note's note-off.
    if (pendingCount < eventCapacity)
        pending[(size_t) pendingCount++] = { now, status, (std::uint8_t) note, velocity };
}

void NoteOutput::close (Part part, int note, std::int64_t now) noexcept
{
    // A note-off is sent with velocity 0 on the part's channel.
    push ((std::uint8_t) (noteOffStatus | (channels[(size_t) part] - 1)), note, 0, now);
    ends[(size_t) part][(size_t) note] = closed;
    if (part == harp)
        harpVoiceOf[(size_t) note] = (std::int8_t) noVoice;
    --openCount;
}

void NoteOutput::endVoice (int voice, std::int64_t now) noexcept
{
    if (voice == noVoice)
        return;
    for (int note = 0; note < keyCount; ++note)
        if (harpVoiceOf[(size_t) note] == voice && ends[harp][(size_t) note] != closed)
            close (harp, note, now); // the engine took this string's voice for a new pluck
}

void NoteOutput::findNextEnd() noexcept
{
    // This is a full scan of every part's 128 keys, so it is called only after notes close.
    nextEnd = noEnd;
    for (const auto& part : ends)
        for (const auto end : part)
            if (end != closed)
                nextEnd = std::min (nextEnd, end);
}
} // namespace starlyre::noteout
