#pragma once

// The strum plate's strings as a screen reader finds them; for the plate's own files.
#include "editor/StrumPlate.h"

namespace starlyre::ui
{
/** One string as an accessible button over its column; it draws nothing and lets the mouse
    through to the plate. */
class StrumPlate::StringTarget : public juce::Component
{
public:
    StringTarget (StrumPlate& owner, int index) : plate (owner), string (index)
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    StrumPlate& plate;
    int string;
};
} // namespace starlyre::ui
