// The strum plate without a mouse: the arrow keys brush to the next string, Enter plucks it again.
#include "editor/StrumPlate.h"

namespace starlyre::ui
{
bool StrumPlate::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        pluckKeyString();
        return true;
    }

    const int step = key.isKeyCode (juce::KeyPress::leftKey) ? -1 : key.isKeyCode (juce::KeyPress::rightKey) ? 1 : 0;
    if (step == 0)
        return false;

    // At either end the key is still the plate's: it stays put rather than leave the plate.
    const int next = juce::jlimit (0, StringGeometry::stringCount - 1, keyString + step);
    if (next != keyString)
    {
        keyString = next;
        pluckKeyString();
    }
    return true;
}

void StrumPlate::pluckKeyString() { pluck (keyString, brush::pressVelocity); }
} // namespace starlyre::ui
