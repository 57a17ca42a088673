// The play keys on each keyboard layout: what a key types to the chord button at its place.
#include "editor/KeyLayouts.h"

#include "editor/EditorLayout.h"

namespace starlyre::ui::keyLayouts
{
namespace
{
bool hasShortcutModifier (const juce::ModifierKeys& modifiers) noexcept
{
    return modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown();
}

juce::juce_wchar lowerCase (juce::juce_wchar c) noexcept { return juce::CharacterFunctions::toLowerCase (c); }

std::optional<int> positionIn (const char32_t* row, juce::juce_wchar character) noexcept
{
    for (int position = 0; position < keysPerRow && row[position] != 0; ++position)
        if (lowerCase ((juce::juce_wchar) row[position]) == character)
            return position;
    return std::nullopt;
}
} // namespace

Choice choiceForRegion (const juce::String& region)
{
    // Regions whose usual keyboard is not US QWERTY; everywhere else plays as US.
    const std::pair<const char*, Choice> usual[] {
        { "GB", ukQwerty },     { "IE", ukQwerty },     { "DE", germanQwertz },
        { "AT", germanQwertz }, { "CH", germanQwertz }, { "FR", frenchAzerty },
        { "BE", frenchAzerty },
    };
    for (const auto& [code, choice] : usual)
        if (region.equalsIgnoreCase (code))
            return choice;
    return usQwerty;
}

std::optional<ChordKey> chordFor (const KeyLayout& layout, juce::juce_wchar typed) noexcept
{
    // Caps Lock and Shift change the case a letter reports; either case is the same key.
    const auto character = lowerCase (typed);
    for (int type = 0; type < chordButtonTypes; ++type)
        for (const auto* row : { layout.plain[(size_t) type], layout.shifted[(size_t) type] })
            if (const auto position = positionIn (row, character))
                return ChordKey { type, *position };
    return std::nullopt;
}

std::optional<ChordKey> chordFor (const KeyLayout& layout, const juce::KeyPress& key) noexcept
{
    if (hasShortcutModifier (key.getModifiers()))
        return std::nullopt;

    // The framework reports a typed character as the key code on some platforms and only as
    // the text character on others (a shifted key on Windows): either may name the key.
    if (const auto chord = chordFor (layout, (juce::juce_wchar) key.getKeyCode()))
        return chord;
    if (key.getTextCharacter() != 0)
        return chordFor (layout, key.getTextCharacter());
    return std::nullopt;
}

juce::String hintFor (const KeyLayout& layout, ChordKey key)
{
    const auto printed = (juce::juce_wchar) layout.plain[(size_t) key.type][key.position];
    return juce::String::charToString (printed).toUpperCase();
}
} // namespace starlyre::ui::keyLayouts
