#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where everything sits on the editor's design canvas. Widgets keep these bounds for ever;
    resizing only scales the canvas, so this table is the whole layout. */
namespace starlyre::ui::layout
{
using Box = juce::Rectangle<int>;

constexpr int designWidth = 1120;
constexpr int designHeight = 780;
constexpr double aspectRatio = (double) designWidth / designHeight;
constexpr int minimumWidth = 896, minimumHeight = 624;    // 0.8 x design
constexpr int maximumWidth = 1680, maximumHeight = 1170;  // 1.5 x design
constexpr int pollHz = 24;
constexpr int tooltipDelayMs = 650;

// Top right: the sound library.
inline const Box presetBox { 721, 38, 274, 36 };
inline const Box previousButton { 1003, 38, 34, 36 };
inline const Box nextButton { 1045, 38, 34, 36 };
inline const Box midiButton { 925, 82, 70, 22 };
inline const Box allOffButton { 1003, 82, 76, 22 };
// Under the grille, in the middle of the header: the switch that turns the computer keyboard
// into the chord buttons.
inline const Box keyboardSwitch { 460, 80, 156, 24 };

// The chord card: three rows of twelve buttons, whose roots run in fifths order so that
// neighbouring buttons are related chords.
constexpr int chordColumns = 12;
constexpr std::array<int, chordColumns> rootOrder { 1, 8, 3, 10, 5, 0, 7, 2, 9, 4, 11, 6 };
inline Box chordButton (int type, int position) { return { 121 + 52 * position, 184 + 58 * type, 46, 46 }; }

/** The column whose buttons play this root (0 = C). */
constexpr int chordColumnOf (int root)
{
    for (int position = 0; position < chordColumns; ++position)
        if (rootOrder[(size_t) position] == root)
            return position;
    return -1;
}

// The sound card: two rows of four knobs.
constexpr int knobCount = 8, knobsPerRow = 4;
inline Box knob (int k) { return { 42 + 107 * (k % knobsPerRow), 430 + 117 * (k / knobsPerRow), 102, 112 }; }

inline const Box strumPlate { 790, 128, 302, 542 };

// The rhythm card, with the two things on it that the poll repaints: the pulse lamp, lit on each
// step, and the tempo caption, which names the manual tempo while the host's is followed.
inline const Box rhythmCard { 497, 388, 271, 282 };
inline const Box pulseLamp { 741, 410, 5, 5 };
inline const Box tempoCaption { 515, 550, 234, 17 };
inline const Box rhythmSwitch { 515, 437, 98, 32 };
inline const Box autoBassSwitch { 623, 437, 126, 32 };
inline const Box rhythmMenu { 515, 501, 234, 34 };
inline const Box tempoSlider { 515, 574, 110, 32 };
inline const Box syncSwitch { 635, 574, 114, 32 };

// The performance strip along the bottom.
inline const Box voiceMenu { 44, 722, 144, 30 };
inline const Box qualityMenu { 203, 722, 166, 30 };
inline const Box octaveMenu { 384, 722, 96, 30 };
inline const Box holdSwitch { 496, 722, 82, 30 };
inline const Box autoStrumSwitch { 592, 722, 125, 30 };
inline const Box strumUpButton { 731, 722, 153, 30 };
inline const Box strumDownButton { 898, 722, 177, 30 };
} // namespace starlyre::ui::layout
