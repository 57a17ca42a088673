// The computer keyboard as a chord instrument: held-key tracking for chords, strums and presets.
#include "editor/KeyboardPlay.h"

namespace starlyre::ui
{
namespace
{
bool hasShortcutModifier (const juce::ModifierKeys& modifiers) noexcept
{
    return modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown();
}
} // namespace

KeyboardPlay::KeyboardPlay (PlayActions playActions) : actions (std::move (playActions)) {}

bool KeyboardPlay::keyPressed (const juce::KeyPress& key)
{
    std::optional<ChordKey> chord;
    if (isHeld (key.getKeyCode()))
        return true; // key repeat: the press already played
    if (! act (key, chord))
        return false;

    hold (key.getKeyCode(), chord);
    return true;
}

void KeyboardPlay::hold (int keyCode, std::optional<ChordKey> chord)
{
    if (heldCount < maxHeldKeys)
        held[(size_t) heldCount++] = { keyCode, chord };
    else if (chord.has_value())
        actions.chord (*chord, false); // untracked, it could never be let go: play it as a click
}

bool KeyboardPlay::act (const juce::KeyPress& key, std::optional<ChordKey>& chord)
{
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! hasShortcutModifier (modifiers))
    {
        actions.sweep (modifiers.isShiftDown());
        return true;
    }

    const bool plain = modifiers.getRawFlags() == 0;
    if (plain && (key.getKeyCode() == juce::KeyPress::pageUpKey || key.getKeyCode() == juce::KeyPress::pageDownKey))
    {
        actions.stepPreset (key.getKeyCode() == juce::KeyPress::pageUpKey ? -1 : +1);
        return true;
    }

    chord = keyLayouts::chordFor (*layout, key);
    if (chord.has_value())
        actions.chord (*chord, true);
    return chord.has_value();
}

bool KeyboardPlay::keyStateChanged()
{
    bool released = false;
    // Walks the held keys from last to first: release() moves the last entry into the freed slot,
    // so that moved entry has already been checked and none is skipped.
    for (int i = heldCount - 1; i >= 0; --i)
    {
        if (! keyIsDown (held[(size_t) i].keyCode))
        {
            release (i);
            released = true;
        }
    }
    // Dead keys are checked first, on every call, so a dead key found down is played even when
    // nothing was released.
    return pressDeadKeys() || released;
}

bool KeyboardPlay::pressDeadKeys()
{
    // A dead key arrives only as a key going down: it is played when it is found down here.
    bool pressed = false;
    for (const auto* dead = layout->deadKeys; *dead != 0; ++dead)
    {
        const auto keyCode = deadKeyCode ((int) *dead);
        // A dead key already held, or not down, is skipped, so a held dead key plays only once.
        if (isHeld (keyCode) || ! keyIsDown (keyCode))
            continue;
        const auto chord = keyLayouts::chordFor (*layout, (juce::juce_wchar) *dead);
        if (! chord.has_value())
            continue;
        actions.chord (*chord, true);
        hold (keyCode, chord);
        pressed = true;
    }
    return pressed;
}

void KeyboardPlay::setLayout (const keyLayouts::KeyLayout& newLayout)
{
    // Held keys are let go before the layout changes, so no chord from the old layout keeps
    // ringing.
    releaseAll();
    layout = &newLayout;
}

void KeyboardPlay::releaseAll()
{
    while (heldCount > 0)
        release (heldCount - 1);
}

bool KeyboardPlay::isHeld (int keyCode) const noexcept
{
    for (int i = 0; i < heldCount; ++i)
        if (held[(size_t) i].keyCode == keyCode)
            return true;
    return false;
}

void KeyboardPlay::release (int index)
{
    const auto key = held[(size_t) index];
    // Removes by moving the last entry into the gap, so order is not kept. For example, held [A,
    // B, C] with release(0) becomes [C, B] with heldCount 2.
    held[(size_t) index] = held[(size_t) --heldCount];
    if (key.chord.has_value())
        actions.chord (*key.chord, false);
}
} // namespace starlyre::ui
