#pragma once

#include "editor/ChordButton.h"
#include "editor/PlayKeyState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace starlyre::ui
{
/** A chord button by its row (chord type) and column (position in fifths order). */
struct ChordKey
{
    int type;
    int position;
};

namespace playKeys
{
/** One row of keys per row of chord buttons, in the buttons' column order: the number row
    plays the major row, the row below it the minor row and the home row the seventh row,
    stacked as the buttons are on common (QWERTY) layouts. Keys are matched by the character
    the framework reports for them, so other layouts play by the printed character. */
inline constexpr std::array<const char*, chordButtonTypes> rows { "1234567890-=", "qwertyuiop[]", "asdfghjkl;'\\" };
/** ISO keyboards have a key right of the apostrophe; on UK layouts it reports '#'. It plays
    the home row's last chord as backslash does on ANSI keyboards. */
constexpr juce::juce_wchar homeRowLastAlternative = '#';

/** The chord button a key plays; nothing for any other key or with a shortcut modifier held. */
std::optional<ChordKey> chordFor (const juce::KeyPress&) noexcept;
/** The key shown on a chord button. */
juce::String hintFor (ChordKey);
} // namespace playKeys

/** What the play keys ask of the window. */
struct PlayActions
{
    std::function<void (ChordKey, bool down)> chord;
    std::function<void (bool up)> sweep;
    std::function<void (int direction)> stepPreset;
};

/** The computer keyboard as a chord instrument: chord keys press and release their buttons,
    Space sweeps down (with Shift up), Page Up/Down step the preset. A key counts once from its
    press to its release, so key repeat never plays it again. */
class KeyboardPlay
{
public:
    /** Whether a key (by the code the framework reported) is still down. */
    using KeyIsDown = std::function<bool (int keyCode)>;

    explicit KeyboardPlay (PlayActions actions);

    /** True when the key is a play key (now taken); every other key is left to the host. */
    bool keyPressed (const juce::KeyPress&);
    /** Lets go of each held key that is no longer down; true when one was. */
    bool keyStateChanged();
    /** Lets go of every key at once: focus moved, playing from the keyboard ended, window closing. */
    void releaseAll();

    /** The keyboard's state; the platform's unless a test holds the keys. */
    KeyIsDown keyIsDown = &isPlayKeyDown;

private:
    struct HeldKey
    {
        int keyCode = 0;
        std::optional<ChordKey> chord;
    };
    static constexpr int maxHeldKeys = 16; // more keys than hands; beyond this a press is ignored

    bool isHeld (int keyCode) const noexcept;
    bool act (const juce::KeyPress&, std::optional<ChordKey>&);
    void release (int index);

    PlayActions actions;
    std::array<HeldKey, maxHeldKeys> held {};
    int heldCount = 0;
};
} // namespace starlyre::ui
