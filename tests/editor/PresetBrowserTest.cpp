// The window's preset area: both lists in the menu and under the arrows, the changed marker, and
// the user preset actions with their questions and messages shown in the window.
#include "../instruments/ControllerTestSupport.h"
#include "EditorTestSupport.h"

using namespace editor_test;
using starlyre::ui::PresetBrowser;

namespace
{
// Each test gets a preset store in its own temporary folder holding two user presets, "Zephyr" and
// "Amber Pad". The first factory preset is loaded before the window opens, so each test starts on
// "01  Ivory Sunday" with nothing changed.
class PresetArea : public ::testing::Test
{
protected:
    PresetArea()
    {
        // The store points into the temporary folder, so the menu lists only the presets saved
        // here.
        harness.processor.presetStore = starlyre::presets::PresetStore (folder.child ("Presets"));
        for (const auto* name : { "Zephyr", "Amber Pad" })
        {
            // Tone is set before each save, so both user presets carry 0.2, which the Page Down
            // step later checks.
            harness.processor.set ("tone", 0.2f, false);
            EXPECT_TRUE (harness.processor.presetStore.save (harness.processor.currentSound (name)).wasOk());
        }
        // Loading comes after the saves, so the window opens on a factory preset whose sound
        // matches it and shows no marker.
        harness.processor.loadPreset (0);
        editor = std::make_unique<StarlyreEditor> (harness.processor);
    }

    StarlyreEditor::Impl& ui() { return editor->getImpl(); }
    StarlyreProcessor& processor() { return harness.processor; }
    PresetBrowser& browser() { return *ui().presetBrowser; }
    void tick() { editor->timerCallback(); }

    /** The menu as the box opens it: items, "--" for separators, "[heading]" for headings. */
    juce::StringArray menuLines()
    {
        juce::StringArray lines;
        const auto menu = browser().menu();
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            const auto& item = items.getItem();
            // The separator test comes first, then the heading test. Any other entry is listed by
            // its text.
            lines.add (item.isSeparator ? "--" : item.isSectionHeader ? "[" + item.text + "]" : item.text);
        }
        return lines;
    }

    /** Answers the open question: types a name when it asks for one, then presses a button. */
    void answer (bool confirm, const juce::String& name = {})
    {
        // Fails the test when no question is open in the window.
        auto* dialog = browser().dialog();
        ASSERT_NE (dialog, nullptr);
        // A name is typed only when one is given. A bare confirm or cancel, as for the replace
        // question, leaves the field alone.
        if (name.isNotEmpty())
            dialog->nameField.setText (name, true);
        click (confirm ? dialog->confirmButton : dialog->cancelButton);
    }

    juce::String dialogText()
    {
        auto* dialog = browser().dialog();
        // "title: message" while a question is open, and an empty string otherwise, so a
        // contains() check fails when nothing is shown.
        return dialog == nullptr ? juce::String() : dialog->title.getText() + ": " + dialog->message.getText();
    }

    instruments::test::TemporaryFolder folder;
    Harness harness;
    std::unique_ptr<StarlyreEditor> editor;
};

// Factory presets come first in their numbered order, then a heading and the user presets sorted
// by name, then the actions. The user presets never become host programs, so the count stays at
// the six factory ones.
TEST_F (PresetArea, TheMenuListsTheFactoryPresetsThenTheUserPresetsInNameOrderThenTheActions)
{
    const auto lines = menuLines(); // digits sort before letters
    EXPECT_EQ (lines.joinIntoString ("|"),
               "01  Ivory Sunday|02  Velvet Radio|03  Pocket Waltz|04  Moonlight Glass|05  Front Porch|06  Late Night Latin"
               "|--|[My presets]|Amber Pad|Zephyr"
               "|--|Save preset...|Rename preset...|Delete preset...|--|Import...|Export...|Show presets folder");
    EXPECT_EQ (processor().getNumPrograms(), 6) << "the host's programs stay the factory presets";
}

TEST_F (PresetArea, TheArrowsStepThroughBothListsAndWrapAround)
{
    struct Step
    {
        juce::TextButton& arrow;
        const char* shows;
    };
    // Starting from the last factory preset, next runs through the user presets and wraps to the
    // first factory preset. Previous walks the same path back.
    processor().loadPreset (5);
    const Step steps[] { { ui().nextButton, "Amber Pad" },          { ui().nextButton, "Zephyr" },
                         { ui().nextButton, "01  Ivory Sunday" },   { ui().previousButton, "Zephyr" },
                         { ui().previousButton, "Amber Pad" },      { ui().previousButton, "06  Late Night Latin" } };
    for (const auto& step : steps)
    {
        click (step.arrow);
        EXPECT_EQ (ui().presetBox.getText(), step.shows);
        EXPECT_EQ (processor().loadedPresetName(), step.shows);
    }

    // Page Down, when playing from the keyboard, takes the same step.
    ui().setPlayingFromKeyboard (true);
    // From "06  Late Night Latin", Page Down takes the same step as next, and the preset's stored
    // tone of 0.2 is applied.
    ui().keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey));
    EXPECT_EQ (processor().loadedPresetName(), "Amber Pad");
    EXPECT_NEAR (processor().value ("tone"), 0.2f, 1e-6f);
}

TEST_F (PresetArea, TheNameIsMarkedWhileTheSoundDiffersFromThePreset)
{
    // A space value that differs from the preset makes the next poll add " *" to the shown name,
    // while the selection stays on the preset.
    processor().set ("space", 0.8f, false);
    tick();
    EXPECT_EQ (ui().presetBox.getText(), "01  Ivory Sunday *");
    EXPECT_EQ (ui().presetBox.getSelectedItemIndex(), 0);

    // Setting space back to 0.13 ends the difference, and the marker goes on the next poll.
    processor().set ("space", 0.13f, false);
    tick();
    EXPECT_EQ (ui().presetBox.getText(), "01  Ivory Sunday");
}

TEST_F (PresetArea, SavingAsksForANameAndBeforeReplacing)
{
    processor().set ("sustain", 3.3f, false);
    browser().act (PresetBrowser::savePreset);
    ASSERT_NE (browser().dialog(), nullptr);
    EXPECT_TRUE (browser().dialog()->nameField.isVisible());
    EXPECT_EQ (browser().dialog()->getParentComponent(), &ui().canvas) << "asked in the window";
    // Confirming with a new name saves it, closes the question and shows the new preset's name
    // with no marker.
    answer (true, "Long Ring");

    EXPECT_EQ (browser().dialog(), nullptr);
    EXPECT_EQ (ui().presetBox.getText(), "Long Ring") << "saving clears the marker";
    ASSERT_TRUE (processor().presetStore.find ("Long Ring").has_value());

    processor().set ("sustain", 5.0f, false);
    browser().act (PresetBrowser::savePreset);
    // Names match without regard to case, so "zephyr" finds "Zephyr" and raises the replace
    // question.
    answer (true, "zephyr");
    EXPECT_TRUE (dialogText().contains ("already a preset named")) << dialogText();
    answer (false);
    starlyre::presets::UserPreset kept;
    ASSERT_TRUE (starlyre::presets::readFile (processor().presetStore.find ("Zephyr")->file, kept).wasOk());
    // values[1] is where the saved sustain is read back. 1.4 is what Zephyr held before, so the
    // cancel left the file untouched.
    EXPECT_NEAR (kept.values[1], 1.4f, 1e-4f) << "cancelled: the preset stays";

    browser().act (PresetBrowser::savePreset);
    answer (true, "zephyr");
    // The second answer confirms the replace question.
    answer (true);
    ASSERT_TRUE (starlyre::presets::readFile (processor().presetStore.find ("Zephyr")->file, kept).wasOk());
    EXPECT_NEAR (kept.values[1], 5.0f, 1e-4f);
    // Replacing rewrote Zephyr in place, so the store holds Amber Pad, Zephyr and Long Ring.
    EXPECT_EQ (processor().presetStore.list().size(), 3u);
}

TEST_F (PresetArea, BadNamesAndVanishedFilesGetAMessageInTheWindowAndChangeNothing)
{
    const auto before = processor().presetStore.list().size();
    browser().act (PresetBrowser::savePreset);
    // A slash is refused with a message. Confirming only dismisses the message, and no file is
    // added.
    answer (true, "drums/bass");
    EXPECT_TRUE (dialogText().contains ("cannot contain")) << dialogText();
    answer (true);
    EXPECT_EQ (processor().presetStore.list().size(), before);

    // Deleted outside the instrument while the menu still lists it.
    processor().presetStore.find ("Zephyr")->file.deleteFile();
    processor().set ("tone", 0.9f, false);
    const float tone = processor().value ("tone");
    // User presets take IDs from firstUserPreset in name order, so + 1 is Zephyr after Amber Pad.
    // Its file is already gone, so selecting it only brings up a message.
    ui().presetBox.setSelectedId (PresetBrowser::firstUserPreset + 1, juce::sendNotificationSync);
    EXPECT_TRUE (dialogText().contains ("does not exist")) << dialogText();
    EXPECT_EQ (processor().value ("tone"), tone) << "the sound stays";
    answer (true);
    // After the message is dismissed, the menu is read again and no longer lists the vanished
    // file.
    EXPECT_FALSE (menuLines().contains ("Zephyr"));
}

TEST_F (PresetArea, RenameAndDeleteWorkOnTheLoadedUserPresetAndDeleteAsksFirst)
{
    // Previous from the first factory preset wraps to the last user preset.
    click (ui().previousButton); // from the first factory preset to the last user preset
    ASSERT_EQ (processor().loadedPresetName(), "Zephyr");

    browser().act (PresetBrowser::renamePreset);
    answer (true, "Breeze");
    EXPECT_EQ (ui().presetBox.getText(), "Breeze");
    EXPECT_TRUE (menuLines().contains ("Breeze"));

    browser().act (PresetBrowser::deletePreset);
    EXPECT_TRUE (dialogText().contains ("cannot be undone")) << dialogText();
    // Delete asks first, and cancelling keeps the preset.
    answer (false);
    EXPECT_TRUE (processor().presetStore.find ("Breeze").has_value());

    browser().act (PresetBrowser::deletePreset);
    answer (true);
    EXPECT_FALSE (processor().presetStore.find ("Breeze").has_value());
    // Only Amber Pad is left.
    EXPECT_EQ (processor().presetStore.list().size(), 1u);
}

TEST_F (PresetArea, ImportAndExportGoThroughFilesThePersonChooses)
{
    const auto exported = folder.child ("shared").getChildFile ("Porch Song");
    // The file choosers are replaced by functions that return the files directly. The export path
    // has no extension, and the written file gets ".json".
    browser().chooseExport = [&] { return exported; };
    processor().set ("tempo", 133.0f, false);
    browser().act (PresetBrowser::exportPreset);
    EXPECT_TRUE (dialogText().startsWith ("Preset exported")) << dialogText();
    answer (true);

    const auto written = exported.withFileExtension (".json");
    starlyre::presets::UserPreset preset;
    ASSERT_TRUE (starlyre::presets::readFile (written, preset).wasOk());
    // The export carries the loaded preset's name.
    EXPECT_EQ (preset.name, "01  Ivory Sunday");

    folder.child ("junk.json").replaceWithText ("junk");
    // One good file and one that is not a preset are imported together. The message reports both,
    // and the bad file adds nothing.
    browser().chooseImports = [&] { return juce::Array<juce::File> { written, folder.child ("junk.json") }; };
    browser().act (PresetBrowser::importPresets);
    EXPECT_TRUE (dialogText().contains ("Imported")) << dialogText();
    EXPECT_TRUE (dialogText().contains ("junk.json: This file is not a Starlyre preset")) << dialogText();
    answer (true);
    const auto lines = menuLines(); // digits sort before letters
    // The imported preset shares its name with a factory preset, so the search starts at the
    // heading. Its name starts with a digit, so it sorts first among the user presets.
    EXPECT_EQ (lines.indexOf ("01  Ivory Sunday", false, lines.indexOf ("[My presets]")), lines.indexOf ("[My presets]") + 1)
        << lines.joinIntoString ("|");

    browser().act (PresetBrowser::importPresets);
    answer (true);
    // Importing the same file again adds " 2" to the name instead of replacing the first import.
    EXPECT_TRUE (menuLines().contains ("01  Ivory Sunday 2")) << "a second import never replaces the first";
}
} // namespace
