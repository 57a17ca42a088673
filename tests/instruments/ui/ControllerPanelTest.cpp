// The controller setup as a player uses it: learn, cancel, profiles, files and the default.
#include "ControllerUiTestSupport.h"

#include <stdexcept>
#include <thread>

using namespace instruments::test;

namespace
{
// This is the status line shown when nothing else is pending. It is expected after switching back
// to Generic.
const juce::String idleText { "Normal keyboard notes work immediately. Learn pads or knobs only if you want them." };

// Each slot's binding is packed into one word so that the bindings of two moments can be compared
// as vectors.
std::vector<std::uint32_t> bindingsOf (const ControllerMap& map)
{
    std::vector<std::uint32_t> words;
    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
        words.push_back (map.binding (slot).pack());
    return words;
}

juce::StringArray menuItems (juce::ComboBox& menu)
{
    juce::StringArray items;
    for (int i = 0; i < menu.getNumItems(); ++i)
        items.add (menu.getItemText (i));
    return items;
}
} // namespace

TEST_F (ControllerSetup, APadLearnedOnTheAudioThreadShowsWithinOneRefresh)
{
    click (widget (row ("1  Major"), "Learn 1  Major"));
    EXPECT_EQ (map.learningSlot(), 0);
    EXPECT_TRUE (panel->isCancelShown());
    EXPECT_EQ (panel->statusLine(), "Move the control for Action 1.");

    // The MIDI is handled on another thread, which is joined before the checks. The label must
    // still show the old text until timerCallback polls the map.
    std::thread ([this] { map.handleMidi (noteOn (10, 36), false); }).join();
    EXPECT_EQ (sourceLabel ("1  Major").getText(), "Unassigned") << "nothing moves before the refresh";

    panel->timerCallback();
    // The text expected for the learned note-on 36 on channel 10, shown after the refresh.
    EXPECT_EQ (sourceLabel ("1  Major").getText(), "Note 36  /  Ch 10  !");
    EXPECT_EQ (widget (row ("1  Major"), "Learn 1  Major").getButtonText(), "Learn");
    EXPECT_FALSE (panel->isCancelShown());
    EXPECT_EQ (panel->statusLine(), "Learned Action 1. Ready to play.");
}

TEST_F (ControllerSetup, ALearnMovesBetweenRowsAndEndsByClearCancelOrClosing)
{
    auto& major = widget (row ("1  Major"), "Learn 1  Major");
    auto& tone = widget (row ("K1  Tone"), "Learn K1  Tone");

    click (major);
    // Clicking a second Learn button moves the learn to that row, and the first button returns to
    // Learn and off.
    click (tone);
    EXPECT_EQ (map.learningSlot(), 8);
    EXPECT_EQ (major.getButtonText(), "Learn");
    EXPECT_FALSE (major.getToggleState());
    EXPECT_EQ (tone.getButtonText(), "Waiting");
    EXPECT_TRUE (tone.getToggleState());

    click (widget (row ("K1  Tone"), "Clear K1  Tone"));
    EXPECT_EQ (map.learningSlot(), -1);
    EXPECT_EQ (tone.getButtonText(), "Learn");
    EXPECT_EQ (panel->statusLine(), "Assignment cleared.");

    click (major);
    // Cancel ends the learn with a cancelled status and leaves slot 0 unassigned.
    click (button ("Cancel"));
    EXPECT_EQ (map.learningSlot(), -1);
    EXPECT_EQ (map.status(), ControllerMap::Status::cancelled);
    EXPECT_FALSE (panel->isCancelShown());
    EXPECT_EQ (map.binding (0), Binding {}) << "cancel changes no assignment";

    click (major);
    // Destroying the panel while a learn is running must end the learn.
    panel.reset();
    EXPECT_EQ (map.learningSlot(), -1) << "a learn never outlives the panel";
    EXPECT_EQ (map.status(), ControllerMap::Status::cancelled);
}

TEST_F (ControllerSetup, TheProfileMenuFollowsTheNameAndGenericClearsEverything)
{
    EXPECT_EQ (menuItems (profileMenu()), juce::StringArray ({ "Generic keyboard", "Akai MPK mini IV" }));
    EXPECT_EQ (profileMenu().getSelectedId(), 1);

    // Menu id 1 is Generic and id 2 is Akai. A synchronous notification applies the choice before
    // the next line runs.
    profileMenu().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (map.profileKind(), ControllerMap::ProfileKind::akai);
    EXPECT_TRUE (map.binding (0).usesSource());

    click (widget (row ("2  Minor"), "Learn 2  Minor"));
    profileMenu().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (map.learningSlot(), -1) << "a menu change ends a learn";
    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
        EXPECT_FALSE (map.binding (slot).usesSource()) << slot;
    EXPECT_EQ (panel->statusLine(), idleText);
}

TEST_F (ControllerSetup, LoadingAFileMakesItTheSelectedCustomProfile)
{
    map.selectAkai();
    ASSERT_TRUE (map.saveProfile (folder.child ("Pads.json")).wasOk());
    map.selectGeneric();

    answerChooserWith (folder.child ("Pads.json"));
    click (button ("Load..."));
    // The fixture records the mode flags the panel passes to its file chooser.
    EXPECT_EQ (lastChooserModes, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_EQ (menuItems (profileMenu()), juce::StringArray ({ "Generic keyboard", "Akai MPK mini IV", "Pads" }));
    EXPECT_EQ (profileMenu().getText(), "Pads");
    EXPECT_EQ (panel->statusLine(), "Profile loaded: Pads");
    EXPECT_TRUE (map.binding (0).usesSource());

    panel->timerCallback();
    // A timer refresh does not replace the load message. Only the next action, here a clear, does.
    EXPECT_EQ (panel->statusLine(), "Profile loaded: Pads") << "the message stays until the next action";
    click (widget (row ("1  Major"), "Clear 1  Major"));
    EXPECT_EQ (panel->statusLine(), "Assignment cleared.");
}

TEST_F (ControllerSetup, SavingLoadsTheSavedFileBackAsACustomProfile)
{
    profileMenu().setSelectedId (2, juce::sendNotificationSync);
    const auto akaiBindings = bindingsOf (map);

    answerChooserWith (folder.child ("Live.json"));
    click (button ("Save..."));
    EXPECT_EQ (lastChooserModes, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::warnAboutOverwriting);
    EXPECT_TRUE (folder.child ("Live.json").existsAsFile());
    EXPECT_EQ (map.profileKind(), ControllerMap::ProfileKind::custom);
    EXPECT_EQ (profileMenu().getText(), "Live");
    EXPECT_EQ (panel->statusLine(), "Profile saved: Live");
    EXPECT_EQ (bindingsOf (map), akaiBindings) << "the same bindings, now as Live";
}

TEST_F (ControllerSetup, ChooserOutcomesThatChangeNothingOrOnlyTheStatusLine)
{
    map.selectAkai();
    const auto before = mappingText (map);
    folder.child ("notes.json").replaceWithText ("these are not the droids");
    // The Akai mapping is saved under the Generic item's name, so loading it selects item 1 and
    // adds no new menu entry, even though the kind is custom.
    ASSERT_TRUE (map.saveProfile (folder.child ("Generic keyboard.json")).wasOk());

    answerChooserWith ({});
    click (button ("Load..."));
    EXPECT_EQ (mappingText (map), before) << "a cancelled chooser";

    answerChooserWith (folder.child ("notes.json"));
    click (button ("Load..."));
    EXPECT_EQ (mappingText (map), before);
    EXPECT_EQ (panel->statusLine(), "This file is not a valid Starlyre/Tulis controller profile.");

    // The choice of menu item follows the name, whatever kind the profile is.
    answerChooserWith (folder.child ("Generic keyboard.json"));
    click (button ("Load..."));
    EXPECT_EQ (map.profileKind(), ControllerMap::ProfileKind::custom);
    EXPECT_EQ (profileMenu().getSelectedId(), 1);
    EXPECT_EQ (profileMenu().getNumItems(), 2);
}

TEST_F (ControllerSetup, AChooserFinishingAfterThePanelClosedDoesNothing)
{
    std::function<void (const juce::File&)> pending;
    // The completion callback is stored instead of called, so it can be run after the panel has
    // been destroyed.
    panel->launchChooser = [&] (juce::FileChooser&, int, std::function<void (const juce::File&)> done) { pending = done; };
    map.selectAkai();
    ASSERT_TRUE (map.saveProfile (folder.child ("Pads.json")).wasOk());
    map.selectGeneric();

    click (widget (row ("3  Seventh"), "Learn 3  Seventh"));
    click (button ("Load..."));
    EXPECT_EQ (map.learningSlot(), -1) << "opening a chooser ends the learn";

    panel.reset();
    // A late completion must not load the file, so the map stays generic.
    pending (folder.child ("Pads.json"));
    EXPECT_EQ (map.profileKind(), ControllerMap::ProfileKind::generic);
}

TEST_F (ControllerSetup, DefaultIsSavedAndResetAndAFailedResetKeepsTheMapping)
{
    map.selectAkai();
    click (button ("Make Default"));
    EXPECT_TRUE (defaultFile.existsAsFile());
    EXPECT_EQ (panel->statusLine(), "Default saved. New instances will use this controller profile.");

    click (button ("Reset Default"));
    EXPECT_FALSE (defaultFile.exists());
    EXPECT_EQ (map.profileKind(), ControllerMap::ProfileKind::generic);
    EXPECT_EQ (panel->statusLine(), "Default reset. New instances start with Generic keyboard.");

    // A default that cannot be deleted (here a folder with something in it).
    defaultFile.getChildFile ("keep").create();
    map.selectAkai();
    const auto before = mappingText (map);
    click (button ("Reset Default"));
    EXPECT_EQ (panel->statusLine(), "Could not remove the saved controller default.");
    EXPECT_EQ (mappingText (map), before);
}

TEST_F (ControllerSetup, TabsShowOneListAtATime)
{
    click (button ("Knobs"));
    EXPECT_TRUE (button ("Knobs").getToggleState());
    EXPECT_FALSE (button ("Actions").getToggleState());
    EXPECT_TRUE (row ("K8  Master").isVisible());
    EXPECT_FALSE (row ("1  Major").isVisible());
    // Both tabs place their rows in the same positions.
    EXPECT_EQ (row ("K1  Tone").getBounds(), row ("1  Major").getBounds()) << "both lists share the row positions";

    click (button ("Help"));
    EXPECT_FALSE (row ("K8  Master").isVisible());
    EXPECT_FALSE (row ("Strum plate").isVisible());
}

TEST (ControllerSetupRows, TheStrumPlateRowExistsOnlyWhenTheMapHasThatSlot)
{
    for (const bool strumSlot : { true, false })
    {
        SCOPED_TRACE (strumSlot);
        ControllerMap map ("Starlyre", strumSlot, juce::File());
        ControllerPanel panel (map, testTheme, actionNames, knobNames);
        int visibleRows = 0;
        // Only ControllerRow children that are visible are counted.
        for (auto* child : panel.getChildren())
            visibleRows += dynamic_cast<ControllerRow*> (child) != nullptr && child->isVisible() ? 1 : 0;
        // There are 9 rows with a strum slot and 8 without one.
        EXPECT_EQ (visibleRows, strumSlot ? 9 : 8);
        EXPECT_EQ (find<ControllerRow> (panel, "Strum plate") != nullptr, strumSlot);
    }
}
