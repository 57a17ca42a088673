#pragma once

#include "engine/DrumKit.h"
#include "engine/Synth.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

/** What the instrument plays, as note events a host can record: every sound it starts becomes a
    note-on at the sample it starts on, and every note-on gets its note-off. Plain fixed-size
    storage, so the audio thread can use it without allocating. */
namespace starlyre::noteout
{
/** The instrument's four sound sources, each on its own MIDI channel. */
enum Part : int
{
    harp,
    pad,
    bass,
    drums,
    partCount
};

inline constexpr int keyCount = 128;        // MIDI keys on a channel
inline constexpr int highestVelocity = 127; // a MIDI velocity's largest value

/** MIDI channel (1-16) of each part. */
inline constexpr std::array<int, partCount> channels { 1, 2, 3, 10 };

/** The General MIDI percussion key of each kit instrument, by drumkit::Instrument. The shaker
    plays as Maracas, its nearest sound in General MIDI's first percussion map. */
inline constexpr std::array<int, drumkit::count> generalMidiDrumNotes {
    36, // kick: Bass Drum 1
    38, // snare: Acoustic Snare
    42, // closed hat: Closed Hi-Hat
    46, // open hat: Open Hi-Hat
    37, // rim: Side Stick
    39, // clap: Hand Clap
    45, // tom: Low Tom
    70, // shaker: Maracas
};

/** A bass note ends at the next one (the engine releases it then) or when it has decayed,
    after the engine's bass decay time. */
inline constexpr double bassNoteSeconds = Synth::bassDecaySeconds;

/** The bytes the framework's plug-in wrappers reserve for a block's MIDI (the VST3 wrapper's
    2048 is the least), and what one three-byte message takes there with its time and size. */
inline constexpr int hostMidiReserveBytes = 2048;
inline constexpr int bytesPerHostEvent = 4 + 2 + 3;

/** Most events one block carries: as many as the host's reserved buffer holds, so writing them
    never makes it grow on the audio thread. A note-on is let in only while every open note's
    note-off still fits, so note-offs are never lost. */
inline constexpr int eventCapacity = hostMidiReserveBytes / bytesPerHostEvent;

struct Event
{
    std::int64_t sample; // on the processor's sample clock
    std::uint8_t status;
    std::uint8_t note;
    std::uint8_t velocity;
};

/** MIDI velocity (1-127) of an engine velocity (above 0, up to 1). */
std::uint8_t midiVelocity (float velocity) noexcept;

class NoteOutput
{
public:
    static constexpr std::int64_t noEnd = std::numeric_limits<std::int64_t>::max();
    static constexpr int noVoice = -1;

    NoteOutput() noexcept;

    /** While off, nothing is sent or tracked; switching off ends every open note at `now`. */
    void setEnabled (bool on, std::int64_t now) noexcept;
    bool enabled() const noexcept { return isEnabled; }

    /** Starts a note; one of the same part and key still open ends first, as does the open note
        that `voice` (a harp voice the engine reused) was playing. Ends by itself `length` samples
        on, unless that is noEnd. */
    void noteOn (Part part, int note, float velocity, std::int64_t now, std::int64_t length, int voice = noVoice) noexcept;
    void noteOff (Part part, int note, std::int64_t now) noexcept;

    /** The chord pad now sounds these tones (count 0: none): ends the others, starts the new ones. */
    void setPad (const std::array<int, 4>& notes, int count, float velocity, std::int64_t now) noexcept;

    /** Ends every open note of one part, or of all. */
    void endPart (Part part, std::int64_t now) noexcept;
    void endAll (std::int64_t now) noexcept;

    /** Ends the notes whose own length runs out before `until`, in time order. */
    void endDue (std::int64_t until) noexcept;

    bool isOpen (Part part, int note) const noexcept;
    int openNotes() const noexcept { return openCount; }

    /** Hands every event made since the last call to `send`, oldest first, and forgets them. */
    template <typename Send>
    void drain (Send&& send) noexcept
    {
        for (int i = 0; i < pendingCount; ++i)
            send (pending[(std::size_t) i]);
        pendingCount = 0;
    }

private:
    static constexpr std::int64_t closed = -1;

    void push (std::uint8_t status, int note, std::uint8_t velocity, std::int64_t now) noexcept;
    void close (Part part, int note, std::int64_t now) noexcept;
    void endVoice (int voice, std::int64_t now) noexcept;
    void findNextEnd() noexcept;

    std::array<std::array<std::int64_t, keyCount>, partCount> ends {}; // per key: when it ends, or closed
    std::array<std::int8_t, keyCount> harpVoiceOf {};                    // the engine voice of an open harp note
    std::array<Event, eventCapacity> pending {};
    int pendingCount = 0;
    int openCount = 0;
    std::int64_t nextEnd = noEnd; // the earliest end of any open note
    bool isEnabled = false;
};
} // namespace starlyre::noteout
