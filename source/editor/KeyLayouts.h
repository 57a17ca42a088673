#pragma once

#include "editor/ChordButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

namespace starlyre::ui
{
/** A chord button by its row (chord type) and column (position in fifths order). */
struct ChordKey
{
    int type;
    int position;
};

/** The computer keyboards the chord buttons are played from. Keys play by where they sit: the
    number row plays the major row, the row below it the minor row and the home row the seventh
    row, left to right as the buttons run, whatever each layout prints on them. */
namespace keyLayouts
{
constexpr int keysPerRow = 12;

/** What one layout prints on the play keys, row by row (number row, top letter row, home row),
    without Shift and with it. The home row's last key is the one right of the apostrophe's
    place: above Enter on US keyboards, the ISO key beside Enter on the others. Dead keys type
    nothing by themselves, so the framework reports no key press for them, only that a key went
    down: they are listed apart, by the accent they print. */
struct KeyLayout
{
    const char* name;
    std::array<const char32_t*, chordButtonTypes> plain;
    std::array<const char32_t*, chordButtonTypes> shifted;
    const char32_t* deadKeys;
};

enum Choice
{
    usQwerty,
    ukQwerty,
    germanQwertz,
    frenchAzerty,
    choiceCount
};

inline constexpr std::array<KeyLayout, choiceCount> layouts { {
    { "US QWERTY", { U"1234567890-=", U"qwertyuiop[]", U"asdfghjkl;'\\" },
      { U"!@#$%^&*()_+", U"QWERTYUIOP{}", U"ASDFGHJKL:\"|" }, U"" },
    { "UK QWERTY", { U"1234567890-=", U"qwertyuiop[]", U"asdfghjkl;'#" },
      { U"!\"\u00a3$%^&*()_+", U"QWERTYUIOP{}", U"ASDFGHJKL:@~" }, U"" },
    { "German QWERTZ", { U"1234567890\u00df\u00b4", U"qwertzuiop\u00fc+", U"asdfghjkl\u00f6\u00e4#" },
      { U"!\"\u00a7$%&/()=?`", U"QWERTZUIOP\u00dc*", U"ASDFGHJKL\u00d6\u00c4'" }, U"\u00b4" },
    { "French AZERTY", { U"&\u00e9\"'(-\u00e8_\u00e7\u00e0)=", U"azertyuiop^$", U"qsdfghjklm\u00f9*" },
      { U"1234567890\u00b0+", U"AZERTYUIOP\u00a8\u00a3", U"QSDFGHJKLM%\u00b5" }, U"^" },
} };

/** The layout to use when the session names none: the one usual in the computer's region. */
Choice choiceForRegion (const juce::String& region);

/** The chord button a key plays on a layout, with or without Shift; nothing for any other key
    or with a shortcut modifier (Ctrl, Alt, Cmd) held. */
std::optional<ChordKey> chordFor (const KeyLayout&, const juce::KeyPress&) noexcept;
/** The chord button a character's key plays on a layout, typed with or without Shift. */
std::optional<ChordKey> chordFor (const KeyLayout&, juce::juce_wchar) noexcept;
/** The key shown on a chord button: what the layout prints on it, capitalised. */
juce::String hintFor (const KeyLayout&, ChordKey);
} // namespace keyLayouts
} // namespace starlyre::ui
