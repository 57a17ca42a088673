/*
 * Builds the fixture for controller-panel tests: a ControllerMap whose default file lies in its
 * own temporary folder, and a ControllerPanel over that map with a fixed theme and eight action
 * and eight knob names. Members are initialised in the order they are declared, so the folder, the
 * default file, the map and then the panel come into being in that order. Lookup helpers find
 * rows, buttons, labels and the profile menu by name or text, and throw std::invalid_argument with
 * the name sought when nothing matches. Because of this, a missing widget fails the test with that
 * name rather than through a null dereference. answerChooserWith swaps the panel's chooser
 * launcher for one that answers at once.
 */
#pragma once

// A controller setup panel on a map of its own, with files in a scratch folder.
#include "../../gui/GuiTestSupport.h"
#include "../ControllerTestSupport.h"
#include "instruments/ui/ControllerPanel.h"

namespace instruments::test
{
using namespace gui_test;
using ui::ControllerPanel;
using ui::ControllerRow;
using instruments::ControllerMap;

// Tests compare label colours with members of this theme, such as accent and mutedText.
inline const ui::ControllerTheme testTheme { juce::Colour (0xffeee5d4), juce::Colour (0xfff8f0e2), juce::Colour (0xff513c2e),
                                             juce::Colour (0xff927d65), juce::Colour (0xffd4c5ac), juce::Colour (0xffb85c32) };
inline const juce::StringArray actionNames { "Major",         "Minor",        "Seventh",  "Major seventh",
                                             "Minor seventh", "Diminished 7", "Strum up", "Strum down" };
inline const juce::StringArray knobNames { "Tone", "Sustain", "Chord", "Harp", "Rhythm", "Bass", "Space", "Master" };

class ControllerSetup : public ::testing::Test
{
protected:
    ControllerRow& row (const juce::String& name)
    {
        auto* found = find<ControllerRow> (*panel, name);
        if (found == nullptr)
            throw std::invalid_argument (name.toStdString());
        return *found;
    }

    template <typename T = juce::TextButton>
    T& widget (juce::Component& root, const juce::String& nameOrText)
    {
        auto* found = find<T> (root, nameOrText);
        if (found == nullptr)
            throw std::invalid_argument (nameOrText.toStdString());
        return *found;
    }

    juce::TextButton& button (const juce::String& text) { return widget (*panel, text); }
    juce::Label& sourceLabel (const juce::String& rowName) { return widget<juce::Label> (*panel, rowName + " MIDI source"); }
    juce::ComboBox& profileMenu() { return widget<juce::ComboBox> (*panel, "Controller profile"); }

    /** The next file chooser the panel opens answers at once with this file (empty: cancelled). */
    void answerChooserWith (const juce::File& file)
    {
        panel->launchChooser = [this, file] (juce::FileChooser&, int modes, std::function<void (const juce::File&)> done)
        {
            lastChooserModes = modes;
            done (file);
        };
    }

    TemporaryFolder folder;
    juce::File defaultFile = folder.child ("controller-default.json");
    ControllerMap map { "Starlyre", true, defaultFile };
    // The unique_ptr keeps the panel separate from the map it refers to, which is declared above
    // it and so is built first.
    std::unique_ptr<ControllerPanel> panel = std::make_unique<ControllerPanel> (map, testTheme, actionNames, knobNames);
    int lastChooserModes = 0;
};
} // namespace instruments::test
