#pragma once

namespace starlyre::ui
{
/** Whether the key that reported this key code is still down. The framework's answer, except on
    Windows: there the framework reads a character's code as a virtual-key code, so punctuation
    keys such as '=' or '#' would always read up or as another key; the character is looked up
    on the active keyboard layout instead. */
bool isPlayKeyDown (int keyCode);
} // namespace starlyre::ui
