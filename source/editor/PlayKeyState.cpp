// A held play key's state, as the platform knows it.
#include "editor/PlayKeyState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace starlyre::ui
{
namespace
{
#if JUCE_WINDOWS
// Codes from the first printable character up to the framework's flag for keys without a
// character (function, cursor, page and number-pad keys) are the characters a key types.
constexpr int firstCharacterCode = 0x20;
constexpr int lastCharacterCode = 0xffff;
constexpr SHORT keyIsDownBit = (SHORT) 0x8000;
constexpr BYTE noVirtualKey = 0xff;

/** The key a character sits on in the layout the window types with, whatever shift state it
    needs; nothing when the layout has no key for it. */
std::optional<bool> isCharacterKeyDown (int character)
{
    const SHORT found = VkKeyScanExW ((WCHAR) character, GetKeyboardLayout (0));
    const BYTE virtualKey = LOBYTE (found);
    if (found == -1 || virtualKey == noVirtualKey)
        return std::nullopt;
    return (GetAsyncKeyState (virtualKey) & keyIsDownBit) != 0;
}

bool isDeadKeyDown (int accent) { return isCharacterKeyDown (accent).value_or (false); }

#elif JUCE_LINUX || JUCE_BSD
// X names a dead key by a symbol of its own; the accent's plain symbol may sit on another key.
bool isDeadKeyDown (int accent)
{
    const std::pair<int, int> deadSymbols[] {
        { 0xb4, 0xfe51 }, // acute
        { '`', 0xfe50 },  // grave
        { '^', 0xfe52 },  // circumflex
        { 0xa8, 0xfe57 }, // diaeresis
    };
    for (const auto& [printed, symbol] : deadSymbols)
        if (printed == accent)
            return juce::KeyPress::isKeyCurrentlyDown (symbol);
    return false;
}

#else
bool isDeadKeyDown (int) { return false; } // the framework reports no dead key here
#endif
} // namespace

bool isPlayKeyDown (int keyCode)
{
    if ((keyCode & deadKeyFlag) != 0)
        return isDeadKeyDown (keyCode & ~deadKeyFlag);
#if JUCE_WINDOWS
    if (keyCode >= firstCharacterCode && keyCode <= lastCharacterCode)
        if (const auto down = isCharacterKeyDown (keyCode))
            return *down;
#endif
    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}
} // namespace starlyre::ui
