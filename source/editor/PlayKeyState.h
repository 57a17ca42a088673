#pragma once

namespace starlyre::ui
{
/** A dead key's code: the accent it prints, marked, since the platforms name dead keys
    otherwise than the accent's own key (which may be another key of the same layout). */
constexpr int deadKeyFlag = 0x40000000;
constexpr int deadKeyCode (int accent) noexcept { return accent | deadKeyFlag; }

/** Whether the key that reported this key code (or the dead key of a dead-key code) is still
    down. The framework's answer, except where it cannot tell: on Windows the framework reads a
    character's code as a virtual-key code, so punctuation keys such as '=' or '#' would always
    read up or as another key; the character is looked up on the active keyboard layout instead. */
bool isPlayKeyDown (int keyCode);
} // namespace starlyre::ui
