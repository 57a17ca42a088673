// The computer keyboard as a chord instrument: key rows to chord buttons, and held-key tracking.
#include "editor/KeyboardPlay.h"

#include "editor/EditorLayout.h"

namespace starlyre::ui
{
namespace playKeys
{
namespace
{
juce::juce_wchar lowerCase (int keyCode) noexcept
{
    return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) keyCode);
}

bool hasShortcutModifier (const juce::ModifierKeys& modifiers) noexcept
{
    return modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown();
}
} // namespace

std::optional<ChordKey> chordFor (const juce::KeyPress& key) noexcept
{
    // Shift changes the character a key reports; with a modifier the key is the host's shortcut.
    if (hasShortcutModifier (key.getModifiers()) || key.getModifiers().isShiftDown())
        return std::nullopt;

    const auto character = lowerCase (key.getKeyCode());
    if (character == homeRowLastAlternative)
        return ChordKey { chordButtonTypes - 1, layout::chordColumns - 1 };

    for (int type = 0; type < chordButtonTypes; ++type)
        for (int position = 0; position < layout::chordColumns; ++position)
            if (character == (juce::juce_wchar) rows[(size_t) type][position])
                return ChordKey { type, position };
    return std::nullopt;
}

juce::String hintFor (ChordKey key)
{
    return juce::String::charToString ((juce::juce_wchar) rows[(size_t) key.type][key.position]).toUpperCase();
}
} // namespace playKeys

KeyboardPlay::KeyboardPlay (PlayActions playActions) : actions (std::move (playActions)) {}

bool KeyboardPlay::keyPressed (const juce::KeyPress& key)
{
    std::optional<ChordKey> chord;
    if (isHeld (key.getKeyCode()))
        return true; // key repeat: the press already played
    if (! act (key, chord))
        return false;

    if (heldCount < maxHeldKeys)
        held[(size_t) heldCount++] = { key.getKeyCode(), chord };
    else if (chord.has_value())
        actions.chord (*chord, false); // untracked, it could never be let go: play it as a click
    return true;
}

bool KeyboardPlay::act (const juce::KeyPress& key, std::optional<ChordKey>& chord)
{
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! playKeys::hasShortcutModifier (modifiers))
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

    chord = playKeys::chordFor (key);
    if (chord.has_value())
        actions.chord (*chord, true);
    return chord.has_value();
}

bool KeyboardPlay::keyStateChanged()
{
    bool released = false;
    for (int i = heldCount - 1; i >= 0; --i)
    {
        if (! keyIsDown (held[(size_t) i].keyCode))
        {
            release (i);
            released = true;
        }
    }
    return released;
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
    held[(size_t) index] = held[(size_t) --heldCount];
    if (key.chord.has_value())
        actions.chord (*key.chord, false);
}
} // namespace starlyre::ui
