#pragma once

// Note events a processor sent, with the sample each came on, and the checks every such list must pass.
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

struct SentNote
{
    std::int64_t sample;
    int channel;
    bool on;
    int note;
    int velocity; // 0 for a note-off

    auto key() const { return std::make_tuple (sample, on, channel, note, velocity); }
    bool operator== (const SentNote& other) const { return key() == other.key(); }
};

inline std::ostream& operator<< (std::ostream& out, const SentNote& n)
{
    return out << "{" << n.sample << " ch" << n.channel << (n.on ? " on " : " off ") << n.note << " v" << n.velocity << "}";
}

/** Appends the messages of one block that started at `blockStart`; anything but a note message is
    recorded as channel 0, which no expected list holds. */
inline void recordBlock (const juce::MidiBuffer& midi, std::int64_t blockStart, std::vector<SentNote>& into)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        const bool isNote = message.isNoteOn() || message.isNoteOff (false);
        into.push_back ({ blockStart + metadata.samplePosition, isNote ? message.getChannel() : 0, message.isNoteOn(),
                          isNote ? message.getNoteNumber() : -1, message.isNoteOn() ? (int) message.getVelocity() : 0 });
    }
}

/** The same events in one order for comparing: by sample, note-offs first, then channel and note. */
inline std::vector<SentNote> canonical (std::vector<SentNote> notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const SentNote& a, const SentNote& b) { return a.key() < b.key(); });
    return notes;
}

/** What is wrong with a list as sent: out of time order, a note-on for a key already on, a
    note-off for a key not on, a note left on at the end, or anything but a note. Empty when fine. */
inline std::string problemsWith (const std::vector<SentNote>& sent, bool mayEndWithNotesOn = false)
{
    std::ostringstream problems;
    std::map<std::pair<int, int>, std::int64_t> onSince;
    std::int64_t last = 0;
    for (const auto& n : sent)
    {
        if (n.channel == 0)
            problems << "not a note at " << n.sample << "; ";
        if (n.sample < last)
            problems << n << " comes after " << last << "; ";
        last = std::max (last, n.sample);

        const auto key = std::make_pair (n.channel, n.note);
        const bool wasOn = onSince.count (key) != 0;
        if (n.on && wasOn)
            problems << n << " while already on; ";
        if (! n.on && ! wasOn)
            problems << n << " without a note-on; ";
        if (n.on)
            onSince[key] = n.sample;
        else
            onSince.erase (key);
    }
    if (! mayEndWithNotesOn)
        for (const auto& [key, since] : onSince)
            problems << "ch" << key.first << " note " << key.second << " on since " << since << " never ends; ";
    return problems.str();
}
