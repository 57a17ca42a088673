#pragma once

#include "editor/ChordButton.h"
#include "engine/Chords.h"
#include "processor/Parameters.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <initializer_list>
#include <iterator>
#include <vector>

/** Where everything sits on the editor's design canvas. Widgets keep these bounds for ever;
    resizing only scales the canvas, so this table is the whole layout. */
namespace starlyre::ui::layout
{
using Box = juce::Rectangle<int>;

/** Lettering painted on the panel: its words and type, and where it stands. */
struct Caption
{
    juce::String text;
    float size;
    bool bold;
    bool muted; // in the secondary text colour
    Box box;
    int lines = 1; // more than one: fitted into the box on up to this many lines
};

/** A card of the panel: the rectangle framing its widgets, and its captions. */
struct Card
{
    Box bounds;
    std::vector<Caption> captions;
};

/** Where a caption naming a row of widgets stands: as wide as they span, gap pixels above them. */
inline Box captionOver (std::initializer_list<Box> widgets, int gap = 23, int height = 17)
{
    auto span = *widgets.begin();
    for (const auto& widget : widgets)
        span = span.getUnion (widget);
    return { span.getX(), span.getY() - gap, span.getWidth(), height };
}

/** A rectangle placed from a card's top-left corner, so that it moves with the card. */
inline Box onCard (const Box& card, int x, int y, int width, int height)
{
    return { card.getX() + x, card.getY() + y, width, height };
}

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
// Beside it while playing from the keyboard: the keyboard's layout.
inline const Box keyLayoutMenu { 622, 80, 94, 24 };
inline const std::vector<Caption> libraryCaptions {
    { "SOUND LIBRARY", 10.0f, true, true, { presetBox.getX(), presetBox.getY() - 21, 270, 17 } },
    { "CHORDS / STRINGS / RHYTHM", 8.5f, true, true, { presetBox.getX(), 84, 196, 17 } },
};

// The chord card: three rows of twelve buttons, whose roots run in fifths order so that
// neighbouring buttons are related chords.
constexpr int chordColumns = starlyre::rootCount; // a column per root
constexpr std::array<int, chordColumns> rootOrder { 1, 8, 3, 10, 5, 0, 7, 2, 9, 4, 11, 6 };
inline Box chordButton (int type, int position) { return { 121 + 52 * position, 184 + 58 * type, 46, 46 }; }

inline const Box chordCard { 28, 128, 740, 242 };

inline Card chordCardLayout()
{
    Card card { chordCard,
                { { "01  /  CHORDS", 10.0f, true, false, onCard (chordCard, 18, 15, 309, 20) },
                  { "PICK A CHORD. LET IT RING.", 9.0f, true, true, onCard (chordCard, 534, 17, 186, 18) } } };
    // Each row's caption stands to the left of its first button, in the words the host lists the
    // chord types by.
    for (int type = 0; type < chordButtonTypes; ++type)
    {
        const auto first = chordButton (type, 0);
        const auto caption = juce::String (parameters::chordTypeTexts[type].parameter).toUpperCase();
        card.captions.push_back ({ caption, 10.0f, true, false, { first.getX() - 74, first.getY() + 13, 68, 18 } });
    }
    return card;
}

/** Where the button of a chord type (row) and position (column) sits among all of them. */
constexpr int chordButtonIndex (int type, int position) { return type * chordColumns + position; }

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
inline const Box soundCard { 28, 388, 451, 282 };
/** The rule between the two rows of knobs. */
inline int knobRowsDivider() { return (knob (0).getBottom() + knob (knobsPerRow).getY()) / 2; }

inline Card soundCardLayout()
{
    return { soundCard,
             { { "02  /  SOUND", 10.0f, true, false, onCard (soundCard, 18, 16, 248, 19) },
               { "CONTROLS", 8.5f, true, true, onCard (soundCard, 362, 17, 74, 17) } } };
}

inline const Box strumPlate { 790, 128, 302, 542 };

// The rhythm card, with the two things on it that the poll repaints: the pulse lamp, lit on each
// step, and the tempo caption, which names the manual tempo while the host's is followed.
inline const Box rhythmCard { 497, 388, 271, 282 };
inline const Box pulseLamp { 741, 410, 5, 5 };
inline const Box rhythmSwitch { 515, 437, 98, 32 };
inline const Box autoBassSwitch { 623, 437, 126, 32 };
inline const Box rhythmMenu { 515, 501, 234, 34 };
inline const Box tempoSlider { 515, 574, 110, 32 };
inline const Box syncSwitch { 635, 574, 114, 32 };
inline const Box tempoCaption = captionOver ({ tempoSlider, syncSwitch }, 24);

inline Card rhythmCardLayout()
{
    return { rhythmCard,
             { { "03  /  RHYTHM", 10.0f, true, false, onCard (rhythmCard, 18, 16, 198, 19) },
               { "PATTERN", 10.0f, true, true, captionOver ({ rhythmMenu }) },
               { "A little pulse under your fingertips.", 10.5f, false, true, onCard (rhythmCard, 18, 237, 234, 28), 2 } } };
}

// The performance strip along the bottom.
inline const Box voiceMenu { 44, 722, 144, 30 };
inline const Box qualityMenu { 203, 722, 166, 30 };
inline const Box octaveMenu { 384, 722, 96, 30 };
inline const Box holdSwitch { 496, 722, 82, 30 };
inline const Box autoStrumSwitch { 592, 722, 125, 30 };
inline const Box strumUpButton { 731, 722, 153, 30 };
inline const Box strumDownButton { 898, 722, 177, 30 };
inline const Box performanceStrip { 28, 688, 1064, 74 };

inline Card performanceStripLayout()
{
    return { performanceStrip,
             { { "VOICE", 10.0f, true, true, captionOver ({ voiceMenu }) },
               { "CHORD TYPE", 10.0f, true, true, captionOver ({ qualityMenu }) },
               { "HARP OCTAVE", 9.0f, true, true, captionOver ({ octaveMenu }) },
               { "PERFORMANCE", 10.0f, true, true, captionOver ({ holdSwitch, autoStrumSwitch }) },
               { "STRUM", 10.0f, true, true, captionOver ({ strumUpButton, strumDownButton }) } } };
}

/** The panel's cards in painting order, each with its captions. */
inline std::array<Card, 4> cards() { return { chordCardLayout(), soundCardLayout(), rhythmCardLayout(), performanceStripLayout() }; }
} // namespace starlyre::ui::layout
