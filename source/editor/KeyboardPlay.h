#pragma once

#include "editor/KeyLayouts.h"
#include "editor/PlayKeyState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace starlyre::ui
{
/** What the play keys ask of the window. */
struct PlayActions
{
    std::function<void (ChordKey, bool down)> chord;
    std::function<void (bool up)> sweep;
    std::function<void (int direction)> stepPreset;
};

/** The computer keyboard as a chord instrument: chord keys press and release their buttons,
    Space sweeps down (with Shift up), Page Up/Down step the preset. A key counts once from its
    press to its release, so key repeat never plays it again. Chord keys are found by where they
    sit on the chosen layout. */
class KeyboardPlay
{
public:
    /** Whether a key (by the code the framework reported) is still down. */
    using KeyIsDown = std::function<bool (int keyCode)>;

    explicit KeyboardPlay (PlayActions actions);

    /** True when the key is a play key (now taken); every other key is left to the host. */
    bool keyPressed (const juce::KeyPress&);
    /** Lets go of each held key that is no longer down, and plays a dead key that went down;
        true when either happened. */
    bool keyStateChanged();
    /** Lets go of every key at once: focus moved, playing from the keyboard ended, window closing. */
    void releaseAll();
    /** The keyboard layout the keys are found on; keys held on the old one are let go. */
    void setLayout (const keyLayouts::KeyLayout&);
    const keyLayouts::KeyLayout& keyLayout() const noexcept { return *layout; }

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
    void hold (int keyCode, std::optional<ChordKey>);
    bool pressDeadKeys();
    void release (int index);

    PlayActions actions;
    const keyLayouts::KeyLayout* layout = &keyLayouts::layouts[keyLayouts::usQwerty];
    std::array<HeldKey, maxHeldKeys> held {};
    int heldCount = 0;
};
} // namespace starlyre::ui
