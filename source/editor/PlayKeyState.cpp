// A held play key's state, as the platform knows it.
#include "editor/PlayKeyState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace starlyre::ui
{
#if JUCE_WINDOWS
namespace
{
// Codes from the first printable character up to the framework's flag for keys without a
// character (function, cursor, page and number-pad keys) are the characters a key types.
constexpr int firstCharacterCode = 0x20;
constexpr int lastCharacterCode = 0xffff;
constexpr SHORT keyIsDownBit = (SHORT) 0x8000;
constexpr BYTE noVirtualKey = 0xff;

bool isCharacterDown (int character, bool& known)
{
    // The character's key on the layout the window types with; the shift state it needs is
    // beside the point, the key is the same.
    const SHORT found = VkKeyScanExW ((WCHAR) character, GetKeyboardLayout (0));
    const BYTE virtualKey = LOBYTE (found);
    known = found != -1 && virtualKey != noVirtualKey;
    return known && (GetAsyncKeyState (virtualKey) & keyIsDownBit) != 0;
}
} // namespace
#endif

bool isPlayKeyDown (int keyCode)
{
#if JUCE_WINDOWS
    if (keyCode >= firstCharacterCode && keyCode <= lastCharacterCode)
    {
        bool known = false;
        const bool down = isCharacterDown (keyCode, known);
        if (known)
            return down;
    }
#endif
    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}
} // namespace starlyre::ui
