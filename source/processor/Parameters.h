#pragma once

#include "engine/Chords.h"
#include "processor/RhythmPatterns.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

namespace starlyre::parameters
{
constexpr int count = 21;

/** Every parameter ID in creation order; the processor's lookup tables use these indices. */
inline constexpr std::array<const char*, count> ids { "root",      "quality", "tone",     "sustain",  "chordLevel",
                                                      "harpLevel", "drumLevel", "bassLevel", "space",   "volume",
                                                      "voice",     "rhythm",  "rhythmOn", "autoBass", "hold",
                                                      "autoStrum", "sync",    "tempo",    "octave",   "midiEnabled",
                                                      "midiOut" };

/** The position of each ID in `ids`: the audio thread reads parameters by these, without looking IDs up. */
enum Index : int
{
    root,
    quality,
    tone,
    sustain,
    chordLevel,
    harpLevel,
    drumLevel,
    bassLevel,
    space,
    volume,
    voice,
    rhythm,
    rhythmOn,
    autoBass,
    hold,
    autoStrum,
    sync,
    tempo,
    octave,
    midiEnabled,
    midiOut
};

constexpr bool isIdAt (Index index, const char* id) noexcept
{
    const char* name = ids[(std::size_t) index];
    while (*name != 0 && *name == *id)
        ++name, ++id;
    return *name == *id;
}

static_assert (isIdAt (root, "root") && isIdAt (quality, "quality") && isIdAt (tone, "tone") && isIdAt (sustain, "sustain")
                   && isIdAt (chordLevel, "chordLevel") && isIdAt (harpLevel, "harpLevel") && isIdAt (drumLevel, "drumLevel")
                   && isIdAt (bassLevel, "bassLevel") && isIdAt (space, "space") && isIdAt (volume, "volume")
                   && isIdAt (voice, "voice") && isIdAt (rhythm, "rhythm") && isIdAt (rhythmOn, "rhythmOn")
                   && isIdAt (autoBass, "autoBass") && isIdAt (hold, "hold") && isIdAt (autoStrum, "autoStrum")
                   && isIdAt (sync, "sync") && isIdAt (tempo, "tempo") && isIdAt (octave, "octave")
                   && isIdAt (midiEnabled, "midiEnabled") && isIdAt (midiOut, "midiOut") && midiOut + 1 == count,
               "Index follows ids");

/** One item of a choice: the text the parameter gives hosts, and the words the window shows for it. */
struct ChoiceText
{
    const char* parameter;
    const char* menu;
};

/** The items of the choices, in index order; the parameters and the window's menus both list these. */
inline constexpr ChoiceText chordTypeTexts[starlyre::chordTypeCount] {
    { "Major", "Major" },         { "Minor", "Minor" },
    { "7th", "Seventh" },         { "Major 7", "Major seventh" },
    { "Minor 7", "Minor seventh" }, { "Dim 7", "Diminished 7" },
    { "Aug", "Augmented" },
};
inline constexpr const char* voiceNames[] { "Classic", "Soft", "Glass" };
inline constexpr const char* rhythmNames[starlyre::rhythmPatternCount] { "Rock",  "Waltz",   "Slow Rock",
                                                                        "Latin", "Foxtrot", "Swing" };

/** A table's words as a menu or a choice parameter lists them. */
template <typename Entries, typename Word>
juce::StringArray wordsOf (const Entries& entries, Word word)
{
    juce::StringArray words;
    for (const auto& entry : entries)
        words.add (word (entry));
    return words;
}

template <typename Entries>
juce::StringArray wordsOf (const Entries& entries)
{
    return wordsOf (entries, [] (const char* word) { return word; });
}

inline juce::StringArray chordTypeParameterTexts() { return wordsOf (chordTypeTexts, [] (const ChoiceText& t) { return t.parameter; }); }
inline juce::StringArray chordTypeMenuTexts() { return wordsOf (chordTypeTexts, [] (const ChoiceText& t) { return t.menu; }); }

/** The eight sound controls driven by the macro knobs and the editor's knobs, in slot order. */
extern const std::array<const char*, 8> macroIds;

/** Index of an ID in `ids`, or -1 when it is not one of them. */
int indexOf (const char* id) noexcept;

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

/** A value stored outside the plug-in read as a number: text counts only when all of it reads
    as one, and "nan", "inf" or a number too large for a double count as none. */
std::optional<double> finiteNumber (const juce::var& stored);

/** What a parameter takes from a value stored outside the plug-in: its default when that is
    not a finite number, else the number limited to the parameter's range. */
double acceptedValue (const juce::RangedAudioParameter& parameter, const juce::var& stored);
} // namespace starlyre::parameters
