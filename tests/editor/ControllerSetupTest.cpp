// The MIDI button opens the controller setup on the instrument's own map.
#include "EditorTestSupport.h"

#include "instruments/ui/ControllerPanel.h"

using namespace editor_test;
using instruments::ui::ControllerPanel;

namespace
{
using ControllerSetupFromTheWindow = EditorFixture;

// Only direct children of the editor are searched, since the call-out box is placed on the editor
// itself.
std::vector<juce::CallOutBox*> callOutBoxes (StarlyreEditor& editor)
{
    std::vector<juce::CallOutBox*> boxes;
    for (auto* child : editor.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            boxes.push_back (box);
    return boxes;
}
} // namespace

TEST_F (ControllerSetupFromTheWindow, EveryClickOpensAFreshPanelAnchoredOnTheButtonAtTheCurrentScale)
{
    // 1680 by 1170 is the largest size, 1.5 times the 1120 by 780 design, so the button's design
    // bounds times 1.5 give where it should appear. The one-pixel tolerance allows for rounding.
    editor->setSize (1680, 1170);
    const auto expected = starlyre::ui::layout::midiButton.toFloat() * 1.5f;
    const auto anchor = editor->getLocalArea (&ui().midiButton, ui().midiButton.getLocalBounds()).toFloat();
    EXPECT_NEAR (anchor.getX(), expected.getX(), 1.0f);
    EXPECT_NEAR (anchor.getBottom(), expected.getBottom(), 1.0f);

    // Two openings check that a click after a dismissal builds a new panel rather than reusing the
    // deleted one.
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening);
        openControllerSetup (*editor);
        const auto boxes = callOutBoxes (*editor);
        ASSERT_EQ (boxes.size(), 1u);
        auto* panel = find<ControllerPanel> (*boxes[0], "");
        ASSERT_NE (panel, nullptr);
        EXPECT_NEAR (boxes[0]->getY(), anchor.getBottom(), 30.0f) << "the box hangs below the button";
        EXPECT_TRUE (editor->getLocalBounds().contains (boxes[0]->getBounds()));

        // While the box is open it is modal: a click elsewhere closes it, deleting the panel,
        // so the next click builds a new one.
        juce::Component::SafePointer<ControllerPanel> watch (panel);
        // The box deletes itself and its panel through the message loop, so messages are pumped
        // before the SafePointer is checked.
        boxes[0]->dismiss();
        pumpMessages();
        EXPECT_EQ (watch.getComponent(), nullptr);
        EXPECT_TRUE (callOutBoxes (*editor).empty());
    }
}

TEST_F (ControllerSetupFromTheWindow, ALearnMadeInThePanelSurvivesTheInstrumentsSaveAndRestore)
{
    openControllerSetup (*editor);
    auto* panel = find<ControllerPanel> (*callOutBoxes (*editor).front(), "");
    ASSERT_NE (panel, nullptr);

    click (*find<juce::TextButton> (*panel, "Learn 2  Minor"));
    // The note-on, on channel 10 with note 40 at sample 10, reaches the learn only through the
    // audio thread's block. The panel's timer is then called directly to show the result.
    harness.block (64, { { 10, juce::MidiMessage::noteOn (10, 40, 0.9f) } }); // the pad, on the audio thread
    panel->timerCallback();
    EXPECT_EQ (find<juce::Label> (*panel, "2  Minor MIDI source")->getText(), "Note 40  /  Ch 10  !");

    // The learn must reach the saved state: a fresh processor restored from it reports the same
    // binding in slot 1.
    juce::MemoryBlock saved;
    processor().getStateInformation (saved);
    StarlyreProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto binding = restored.controllerMap.binding (1);
    EXPECT_EQ (binding.kind, 1);
    EXPECT_EQ (binding.channel, 10);
    EXPECT_EQ (binding.number, 40);
}

TEST_F (ControllerSetupFromTheWindow, ClosingTheWindowDuringALearnEndsIt)
{
    openControllerSetup (*editor);
    auto* panel = find<ControllerPanel> (*callOutBoxes (*editor).front(), "");
    click (*find<juce::TextButton> (*panel, "Learn K3  Chord"));
    // Clicking the learn button starts a learn on slot 10.
    ASSERT_EQ (processor().controllerMap.learningSlot(), 10);

    editor.reset();
    // Destroying the editor alone ends the learn: the map reports no learning slot (-1) and a
    // cancelled status.
    EXPECT_EQ (processor().controllerMap.learningSlot(), -1);
    EXPECT_EQ (processor().controllerMap.status(), instruments::ControllerMap::Status::cancelled);
    pumpMessages(); // the call-out box deletes its panel later; nothing may touch the map then
}
