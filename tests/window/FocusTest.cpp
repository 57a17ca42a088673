// Keyboard focus in a real window: Tab in reading order, arrows across the chords, Space and
// Enter as the mouse, and the focus ring and key hints as a player sees them.
#include "ShownEditor.h"

#include "editor/Palette.h"

using namespace window_test;
using editor_test::Event;
using gui_test::pumpMessages;
namespace layout = starlyre::ui::layout;

namespace
{
using Focus = ShownEditor;

/** The widget of the window that has the focus: a knob for its dial. */
juce::Component* focusedWidget (StarlyreEditor::Impl& ui)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    for (auto* c = focused; c != nullptr; c = c->getParentComponent())
        if (c->getParentComponent() == &ui.canvas)
            return c;
    return focused;
}

const juce::KeyPress tab { juce::KeyPress::tabKey };

/** The focus ring the framework keeps just above a widget, if it shows one. */
juce::Component* ringBeside (juce::Component& widget)
{
    auto* parent = widget.getParentComponent();
    auto* next = parent->getChildComponent (parent->getIndexOfChildComponent (&widget) + 1);
    const auto expected = widget.getBounds().expanded (starlyre::ui::ConsoleLookAndFeel::focusRingGap);
    return next != nullptr && next->getBounds() == expected ? next : nullptr;
}
} // namespace

TEST_F (Focus, TabTravelsTheWindowInReadingOrder)
{
    ui().setPlayingFromKeyboard (true); // every control shows, the keyboard layout menu too
    tick(); // the manual tempo is disabled while the host's tempo is followed
    std::vector<juce::Component*> expected;
    for (auto* c : ui().readingOrder())
    {
        if (! c->isEnabled())
            continue; // the manual tempo while the host's is followed
        expected.push_back (c);
        if (auto* knob = dynamic_cast<starlyre::ui::MacroKnob*> (c))
            expected.push_back (knob); // its dial, then its value box
    }

    std::vector<juce::Component*> visited;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_TRUE (type (tab));
        visited.push_back (focusedWidget (ui()));
    }
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ (visited[i], expected[i]) << "step " << i << ": " << visited[i]->getTitle() << " instead of "
                                             << expected[i]->getTitle();

    // Shift+Tab goes back the same way.
    ASSERT_TRUE (type (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (focusedWidget (ui()), expected[expected.size() - 2]);
}

TEST_F (Focus, ArrowsMoveAcrossTheChordsAndSpaceOrEnterPlayTheFocusedOne)
{
    auto& g = *ui().chordButtons[(size_t) layout::chordColumnOf (7)];
    ASSERT_TRUE (focus (g));
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (focusedWidget (ui())->getName(), "D major");
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (focusedWidget (ui())->getName(), "D minor");

    harness.block (16);
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::returnKey)));

    EXPECT_TRUE (waitFor ([this] { return queued().size() == 2; })); // a click: the press, then its release
    const auto enter = queued();
    ASSERT_EQ (enter.size(), 2u);
    EXPECT_EQ (enter[0].type, Event::ChordPress);
    EXPECT_EQ (enter[0].first, 2);
    EXPECT_EQ (enter[0].second, 1);

    harness.block (16);
    ASSERT_TRUE (focus (*ui().chordButtons[(size_t) (layout::chordColumns + layout::chordColumnOf (2))]));
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (waitFor ([this] { return queued().size() == 2; }));

    const bool hold = processor().value ("hold") > 0.5f;
    ASSERT_TRUE (focus (ui().holdSwitch));
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (waitFor ([&] { return (processor().value ("hold") > 0.5f) != hold; }));
}

TEST_F (Focus, TheFocusRingAndTheKeyHintsShowInTheWindow)
{
    auto& g = *ui().chordButtons[(size_t) layout::chordColumnOf (7)];
    ASSERT_TRUE (focus (g));
    // The framework puts the ring beside the focused widget, drawn by the window's look.
    ASSERT_TRUE (waitFor ([&] { return ringBeside (g) != nullptr; }));
    auto* ring = ringBeside (g);
    const auto picture = ui().canvas.createComponentSnapshot (ring->getBounds());
    const auto top = picture.getPixelAt (picture.getWidth() / 2, 1);
    const auto accent = starlyre::ui::palette::accent;
    EXPECT_NEAR (top.getRed(), accent.getRed(), 40);
    EXPECT_NEAR (top.getGreen(), accent.getGreen(), 40);
    saveSnapshot (*editor, "window-focus-ring.png");

    ui().setPlayingFromKeyboard (true);
    saveSnapshot (*editor, "window-key-hints.png");
    // A moved focus moves the ring: the Tab key takes it to the next chord.
    ASSERT_TRUE (type (tab));
    auto& d = *ui().chordButtons[(size_t) layout::chordColumnOf (2)];
    EXPECT_EQ (focusedWidget (ui()), &d);
    EXPECT_TRUE (waitFor ([&] { return ringBeside (d) != nullptr && ringBeside (g) == nullptr; }));
}

TEST_F (Focus, OnlyAPersonsOwnActionTakesTheFocusAndTheSwitchIsSaved)
{
    // Host-side: the host's own window has the keys, and it hears about the project's changes.
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            stateChanges += details.nonParameterStateChanged ? 1 : 0;
        }
        int stateChanges = 0;
    } host;
    processor().addListener (&host);
    juce::Component hostWindow;
    hostWindow.setWantsKeyboardFocus (true);
    hostWindow.setBounds (0, 0, 100, 100);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
    ASSERT_TRUE (focus (hostWindow));

    // Host undo or preset browsing restores a session that plays from the keyboard.
    juce::MemoryBlock playing;
    ui().setPlayingFromKeyboard (true);
    processor().getStateInformation (playing);
    ui().setPlayingFromKeyboard (false);
    processor().setStateInformation (playing.getData(), (int) playing.getSize());
    tick();
    waitFor ([] { return false; }, 100);
    EXPECT_TRUE (ui().keyboardSwitch.getToggleState());
    EXPECT_TRUE (hostWindow.hasKeyboardFocus (false));
    EXPECT_FALSE (editor->hasKeyboardFocus (true));
    EXPECT_EQ (host.stateChanges, 0);

    // A person switching it, off and on again: the window takes the keys, the host saves it.
    ui().keyboardSwitch.triggerClick();
    pumpMessages();
    EXPECT_FALSE (processor().playsFromKeyboard());
    ui().keyboardSwitch.triggerClick();
    EXPECT_TRUE (waitFor ([this] { return editor->hasKeyboardFocus (true); }));
    EXPECT_TRUE (processor().playsFromKeyboard());
    EXPECT_EQ (host.stateChanges, 2);
    processor().removeListener (&host);
}

TEST_F (Focus, SpaceActivatesAFocusedControlAndStrumsFromTheWindow)
{
    ui().setPlayingFromKeyboard (true);
    harness.block (16);
    const juce::KeyPress space { juce::KeyPress::spaceKey };

    const bool hold = processor().value ("hold") > 0.5f;
    ASSERT_TRUE (focus (ui().holdSwitch));
    EXPECT_TRUE (type (space));
    EXPECT_TRUE (waitFor ([&] { return (processor().value ("hold") > 0.5f) != hold; }));
    EXPECT_TRUE (queued().empty()) << "a strum went out instead";

    // Shift+Space strums up wherever the focus is; Escape gives the keys back to the window,
    // where Space strums down.
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' ')));
    editor->getPeer()->handleKeyUpOrDown (false); // and let go
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    EXPECT_TRUE (type (space));
    const auto events = queued();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].type, Event::Sweep);
    EXPECT_EQ (events[0].first, 1);
    EXPECT_EQ (events[1].type, Event::Sweep);
    EXPECT_EQ (events[1].first, 0);
    EXPECT_NE (processor().value ("hold") > 0.5f, hold);
}

TEST_F (Focus, ClosingTheWindowWhileAValueIsTypedIn)
{
    // The value box's text editor gives the focus away as it goes, while the window is closing.
    juce::Label* box = nullptr;
    for (auto* child : editor_test::sliderOf (*ui().knobs[0]).getChildren())
        if (box == nullptr)
            box = dynamic_cast<juce::Label*> (child);
    ASSERT_NE (box, nullptr);
    box->showEditor();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    ASSERT_TRUE (focus (*box->getCurrentTextEditor()));
    editor.reset();
    pumpMessages();
}
