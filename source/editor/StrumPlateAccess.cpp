// The strum plate for a screen reader: thirteen strings it can name and press.
#include "editor/StrumPlateStrings.h"

#include "engine/Chords.h"
#include "processor/PluginProcessor.h"

namespace starlyre::ui
{
// Each string target is a button whose press plucks that string at the press velocity, as a mouse
// press on the plate does.
std::unique_ptr<juce::AccessibilityHandler> StrumPlate::StringTarget::createAccessibilityHandler()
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
            // Strings are numbered from 1 and followed by the note they are tuned to now, so index
            // 0 reads as "String 1, " and then its note.
            return "String " + juce::String (target.string + 1) + ", " + target.plate.noteName (target.string);
        }

        StringTarget& target;
    };
    return std::make_unique<Handler> (*this);
}

juce::String StrumPlate::noteName (int string) const
{
    // Reads the root, quality and octave parameters as they stand, rounded to whole numbers. The
    // name uses flats and an octave number, with middle C as C4.
    const auto voiced = starlyre::voiceChord (juce::roundToInt (processor.value ("root")),
                                              juce::roundToInt (processor.value ("quality")));
    const int note = starlyre::stringNote (voiced, string, juce::roundToInt (processor.value ("octave")));
    return juce::MidiMessage::getMidiNoteName (note, false, true, 4);
}

std::unique_ptr<juce::AccessibilityHandler> StrumPlate::createAccessibilityHandler()
{
    // The plate as a whole is a group; its press action plucks the string the arrow keys last
    // chose.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::group,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { pluckKeyString(); }));
}
} // namespace starlyre::ui
