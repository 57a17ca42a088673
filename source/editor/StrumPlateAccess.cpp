// The strum plate without a mouse: arrow keys and Enter, and thirteen strings a screen reader
// can name and press.
#include "editor/StrumPlate.h"

#include "engine/Chords.h"
#include "processor/PluginProcessor.h"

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

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        struct Handler : juce::AccessibilityHandler
        {
            explicit Handler (StringTarget& t)
                : juce::AccessibilityHandler (t, juce::AccessibilityRole::button,
                                              juce::AccessibilityActions().addAction (
                                                  juce::AccessibilityActionType::press,
                                                  [&t] { t.plate.pluck (t.string, brush::pressVelocity); })),
                  target (t)
            {
            }

            juce::String getTitle() const override
            {
                return "String " + juce::String (target.string + 1) + ", " + target.plate.noteName (target.string);
            }

            StringTarget& target;
        };
        return std::make_unique<Handler> (*this);
    }

private:
    StrumPlate& plate;
    int string;
};

// Here, where a string target is a complete type.
StrumPlate::StrumPlate (StarlyreProcessor& p) : processor (p) { addStringTargets(); }

StrumPlate::~StrumPlate() = default;

void StrumPlate::addStringTargets()
{
    for (int i = 0; i < StringGeometry::stringCount; ++i)
    {
        stringTargets[(size_t) i] = std::make_unique<StringTarget> (*this, i);
        addAndMakeVisible (*stringTargets[(size_t) i]);
    }
}

void StrumPlate::resized()
{
    const auto g = geometry();
    for (int i = 0; i < StringGeometry::stringCount; ++i)
        stringTargets[(size_t) i]->setBounds (g.column (i).toNearestInt());
}

juce::String StrumPlate::noteName (int string) const
{
    const auto voiced = starlyre::voiceChord (juce::roundToInt (processor.value ("root")),
                                              juce::roundToInt (processor.value ("quality")));
    const int note = starlyre::stringNote (voiced, string, juce::roundToInt (processor.value ("octave")));
    return juce::MidiMessage::getMidiNoteName (note, false, true, 4);
}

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

std::unique_ptr<juce::AccessibilityHandler> StrumPlate::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::group,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { pluckKeyString(); }));
}
} // namespace starlyre::ui
