// What a screen reader and the Tab key find in the window: every control named, with its role,
// value and actions doing what the mouse does, and the focus travelling in reading order.
#include "ShownEditor.h"

#include "editor/Palette.h"
#include "engine/Chords.h"

#include <set>

using namespace editor_test;
using Role = juce::AccessibilityRole;
using Action = juce::AccessibilityActionType;
namespace layout = starlyre::ui::layout;

namespace
{
using Accessibility = window_test::ShownEditor;

bool isInteractive (Role role)
{
    return role == Role::button || role == Role::toggleButton || role == Role::comboBox || role == Role::slider
           || role == Role::editableText;
}

/** Every accessible component below root (the editor's own handlers, as a platform sees them). */
void collect (juce::Component& root, std::vector<juce::Component*>& into)
{
    for (auto* child : root.getChildren())
    {
        if (child->isVisible() && child->getAccessibilityHandler() != nullptr)
            into.push_back (child);
        collect (*child, into);
    }
}

juce::AccessibilityHandler& handlerOf (juce::Component& c)
{
    auto* handler = c.getAccessibilityHandler();
    EXPECT_NE (handler, nullptr) << c.getName();
    return *handler;
}

/** Whether a chord button is painted lit: the top of its face takes the accent colour, where an
    unlit face is cream. */
bool paintedLit (juce::Component& button)
{
    const auto picture = button.createComponentSnapshot (button.getLocalBounds());
    const auto face = picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 5);
    const auto accent = starlyre::ui::palette::accent;
    return std::abs (face.getGreen() - accent.getGreen()) < 40 && std::abs (face.getBlue() - accent.getBlue()) < 40;
}

int pitchClassOf (const juce::String& noteName)
{
    for (int root = 0; root < 12; ++root)
        if (noteName.dropLastCharacters (1) == starlyre::rootNames[root])
            return root;
    return -1;
}
} // namespace

TEST_F (Accessibility, EveryControlIsNamedAndHasItsRole)
{
    std::vector<juce::Component*> found;
    collect (*editor, found);

    int interactive = 0;
    for (auto* c : found)
    {
        auto& handler = handlerOf (*c);
        if (! isInteractive (handler.getRole()))
            continue;
        ++interactive;
        EXPECT_FALSE (handler.getTitle().trim().isEmpty()) << c->getName() << " at " << c->getBounds().toString();
    }
    // Thirty-six chords, thirteen strings, eight knobs, four menus, six switches and more.
    EXPECT_GT (interactive, 36 + 13 + 8 + 4 + 6);

    struct Expected
    {
        juce::Component* widget;
        Role role;
        const char* title;
    };
    auto& u = ui();
    const Expected expected[] {
        { u.chordButtons[(size_t) layout::chordColumnOf (7)].get(), Role::toggleButton, "G major" },
        { u.chordButtons[(size_t) (2 * layout::chordColumns)].get(), Role::toggleButton, "Db seventh" },
        { &u.keyboardSwitch, Role::toggleButton, "Play from keyboard" },
        { &u.holdSwitch, Role::toggleButton, "Chord hold" }, // as the host names its parameter
        { &u.previousButton, Role::button, "Previous preset" },
        { &u.presetBox, Role::comboBox, "Starlyre preset" },
        { &u.qualityMenu, Role::comboBox, "Chord type" },
        { &sliderOf (*u.knobs[0]), Role::slider, "Tone" },
        { &u.tempoSlider, Role::slider, "Internal tempo" },
        { &u.strumPlate, Role::group, "Strum plate" },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.title);
        auto& handler = handlerOf (*e.widget);
        EXPECT_EQ (handler.getRole(), e.role);
        // The framework titles a menu with its choice; what the menu is for is its description.
        EXPECT_EQ (e.role == Role::comboBox ? handler.getDescription() : handler.getTitle(), juce::String (e.title));
    }

    // Values are what the widgets show.
    EXPECT_EQ (handlerOf (u.qualityMenu).getValueInterface()->getCurrentValueAsString(), "Major");
    EXPECT_EQ (handlerOf (sliderOf (*u.knobs[0])).getValueInterface()->getCurrentValueAsString(),
               sliderOf (*u.knobs[0]).getTextFromValue (sliderOf (*u.knobs[0]).getValue()));
    EXPECT_FALSE (handlerOf (u.holdSwitch).getCurrentState().isChecked() == (processor().value ("hold") < 0.5f));
}

TEST_F (Accessibility, AChordButtonsToggleHoldsItsChordAndSaysWhatItShows)
{
    processor().set ("hold", 0.0f, false); // a chord let go then stops
    auto& u = ui();
    const auto major = [&u] (int root) -> starlyre::ui::ChordButton& { return *u.chordButtons[(size_t) layout::chordColumnOf (root)]; };
    EXPECT_TRUE (handlerOf (major (7)).getCurrentState().isCheckable());

    // Each toggle holds its chord as a held key would and lets go of the one held before; every
    // button says checked exactly when it is painted lit.
    constexpr int G = 7, C = 0;
    for (const int root : { G, C, G })
    {
        SCOPED_TRACE (starlyre::rootNames[root]);
        ASSERT_TRUE (handlerOf (major (root)).getActions().invoke (Action::toggle));
        harness.block (16);
        EXPECT_TRUE (ProcessorProbe::chordSounding (processor()));
        EXPECT_EQ (processor().activeRoot.load(), root);
        for (auto& button : u.chordButtons)
        {
            const bool checked = handlerOf (*button).getCurrentState().isChecked();
            EXPECT_EQ (checked, paintedLit (*button)) << button->getName();
            EXPECT_EQ (checked, button.get() == &major (root)) << button->getName();
        }
    }

    // Toggled again the chord is let go; it stays the chosen chord, lit and checked alike.
    ASSERT_TRUE (handlerOf (major (G)).getActions().invoke (Action::toggle));
    harness.block (16);
    EXPECT_FALSE (ProcessorProbe::chordSounding (processor()));
    EXPECT_TRUE (handlerOf (major (G)).getCurrentState().isChecked());
    EXPECT_TRUE (paintedLit (major (G)));
}

TEST_F (Accessibility, AChordButtonsPressClicksIt)
{
    auto& g = *ui().chordButtons[(size_t) layout::chordColumnOf (7)];
    auto& handler = handlerOf (g);
    harness.block (16);
    // Press clicks it, as Enter and Space do: a press, then its release.
    ASSERT_TRUE (handler.getActions().invoke (Action::press));
    pumpMessages();
    const auto first = queued();
    ASSERT_EQ (first.size(), 1u);
    EXPECT_EQ (first[0].type, Event::ChordPress);
    EXPECT_EQ (first[0].first, 7);
    // The framework lets the click go 100 ms later.
    for (const auto until = juce::Time::getMillisecondCounter() + 250; juce::Time::getMillisecondCounter() < until;)
    {
        pumpMessages();
        juce::Thread::sleep (5);
    }
    const auto both = queued();
    ASSERT_EQ (both.size(), 2u);
    EXPECT_EQ (both[1].type, Event::ChordRelease);
}

TEST_F (Accessibility, TheStrumPlateIsThirteenStringsNamedByTheirNotes)
{
    processor().set ("root", 0.0f, false); // C major
    processor().set ("quality", 0.0f, false);
    auto& plate = ui().strumPlate;
    std::vector<juce::Component*> strings;
    collect (plate, strings);
    ASSERT_EQ ((int) strings.size(), starlyre::ui::StringGeometry::stringCount);

    harness.block (16);
    for (int i = 0; i < (int) strings.size(); ++i)
    {
        auto& handler = handlerOf (*strings[(size_t) i]);
        EXPECT_EQ (handler.getRole(), Role::button);
        const auto title = handler.getTitle();
        SCOPED_TRACE (title.toStdString());
        EXPECT_TRUE (title.startsWith ("String " + juce::String (i + 1) + ", "));
        const int pitchClass = pitchClassOf (title.fromLastOccurrenceOf (", ", false, false));
        EXPECT_TRUE (pitchClass == 0 || pitchClass == 4 || pitchClass == 7) << "not a C major tone";
        // The strings lie over their own columns, so a screen reader's pointer finds them where they are drawn.
        EXPECT_EQ (strings[(size_t) i]->getBounds().getCentreX(),
                   juce::roundToInt (starlyre::ui::StringGeometry { 302.0f, 542.0f }.centre (i)));

        ASSERT_TRUE (handler.getActions().invoke (Action::press));
        const auto events = queued();
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].type, Event::Strum);
        EXPECT_EQ (events[0].first, i);
        harness.block (16);
    }
}

TEST_F (Accessibility, TheKeyboardFocusTravelsInReadingOrder)
{
    ui().setPlayingFromKeyboard (true); // every control shows, the keyboard layout menu too
    const auto order = ui().readingOrder();
    // Reading order against the layout: the header, the chords row by row and left to right,
    // the sound card, the rhythm card, the strum plate, then the bottom bar.
    const auto section = [&] (juce::Component* c)
    {
        const auto b = c->getBoundsInParent();
        if (b.getY() < 120)
            return 0;
        if (dynamic_cast<starlyre::ui::ChordButton*> (c) != nullptr)
            return 1;
        if (dynamic_cast<starlyre::ui::MacroKnob*> (c) != nullptr)
            return 2;
        if (layout::rhythmCard.contains (b))
            return 3;
        if (c == &ui().strumPlate)
            return 4;
        return b.getY() >= layout::voiceMenu.getY() ? 5 : -1;
    };
    for (size_t i = 1; i < order.size(); ++i)
    {
        const auto a = order[i - 1]->getBoundsInParent(), b = order[i]->getBoundsInParent();
        SCOPED_TRACE (order[i]->getTitle() + order[i]->getName());
        ASSERT_LE (section (order[i - 1]), section (order[i]));
        if (section (order[i - 1]) == section (order[i]) && section (order[i]) != 3)
        {
            EXPECT_TRUE (a.getY() < b.getY() - 10 || (std::abs (a.getY() - b.getY()) <= 10 && a.getX() < b.getX()));
        }
    }

    // Every widget a player uses is in it.
    std::vector<juce::Component*> interactive;
    for (auto* child : ui().canvas.getChildren())
        if (child->isVisible())
            interactive.push_back (child);
    EXPECT_EQ (std::set<juce::Component*> (order.begin(), order.end()),
               std::set<juce::Component*> (interactive.begin(), interactive.end()));

    // The framework's own Tab order follows it, entering each knob for its dial.
    auto traverser = editor->createKeyboardFocusTraverser();
    std::vector<juce::Component*> tabbed;
    for (auto* c = traverser->getDefaultComponent (editor.get()); c != nullptr; c = traverser->getNextComponent (c))
        if (c != editor.get() && c->getParentComponent() == &ui().canvas)
            tabbed.push_back (c);
        else if (auto* knob = dynamic_cast<starlyre::ui::MacroKnob*> (c->getParentComponent()); knob != nullptr && c == &sliderOf (*knob))
            tabbed.push_back (knob);
    std::vector<juce::Component*> focusable;
    for (auto* c : order)
        if (c->getWantsKeyboardFocus() || dynamic_cast<starlyre::ui::MacroKnob*> (c) != nullptr)
            focusable.push_back (c);
    EXPECT_EQ (tabbed, focusable);
    EXPECT_EQ (focusable.size(), order.size());
}

TEST_F (Accessibility, ArrowKeysMoveAcrossTheChordGridAndStopAtItsEdges)
{
    const auto button = [this] (int type, int position) { return ui().chordButtons[(size_t) layout::chordButtonIndex (type, position)].get(); };
    struct Case
    {
        int type, position, key;
        starlyre::ui::ChordButton* expected;
    };
    const Case cases[] {
        { 0, 5, juce::KeyPress::rightKey, button (0, 6) }, { 0, 5, juce::KeyPress::leftKey, button (0, 4) },
        { 0, 5, juce::KeyPress::downKey, button (1, 5) },  { 2, 5, juce::KeyPress::upKey, button (1, 5) },
        { 0, 0, juce::KeyPress::leftKey, nullptr },        { 1, 11, juce::KeyPress::rightKey, nullptr },
        { 0, 3, juce::KeyPress::upKey, nullptr },          { 2, 3, juce::KeyPress::downKey, nullptr },
        { 1, 3, juce::KeyPress::tabKey, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui().chordButtonBeside (*button (c.type, c.position), juce::KeyPress (c.key)), c.expected);
    EXPECT_EQ (ui().chordButtonBeside (ui().holdSwitch, juce::KeyPress (juce::KeyPress::rightKey)), nullptr);
}

TEST_F (Accessibility, SpaceActivatesTheFocusedControlAsTheMouseWould)
{
    const bool holdBefore = processor().value ("hold") > 0.5f;
    ASSERT_TRUE (StarlyreEditor::Impl::activate (ui().holdSwitch));
    pumpMessages();
    EXPECT_NE (processor().value ("hold") > 0.5f, holdBefore);

    ASSERT_TRUE (StarlyreEditor::Impl::activate (ui().nextButton));
    pumpMessages();
    EXPECT_EQ (processor().getCurrentProgram(), 1);

    ASSERT_TRUE (StarlyreEditor::Impl::activate (ui().strumPlate));
    const auto events = queued();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, Event::Strum);
    EXPECT_EQ (events[0].first, ui().strumPlate.getKeyString());
}

TEST_F (Accessibility, TheStrumPlateIsPlayedWithArrowsAndEnter)
{
    auto& plate = ui().strumPlate;
    harness.block (16);
    EXPECT_TRUE (plate.keyPressed (juce::KeyPress (juce::KeyPress::leftKey))); // already at the lowest string
    EXPECT_TRUE (queued().empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (plate.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (plate.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (plate.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))); // the window's: a strum or an activation

    std::vector<int> plucked;
    for (const auto& e : queued())
        plucked.push_back (e.first);
    EXPECT_EQ (plucked, (std::vector<int> { 1, 2, 3, 3 }));
}

TEST_F (Accessibility, TheControllerSetupIsNamedAndReachableByKeyboard)
{
    openControllerSetup (*editor);
    auto* panel = ui().openPanels.back().getComponent();
    ASSERT_NE (panel, nullptr);

    std::vector<juce::Component*> found;
    collect (*panel, found);
    int reachable = 0;
    for (auto* c : found)
    {
        auto& handler = handlerOf (*c);
        if (! isInteractive (handler.getRole()) || ! c->isShowing())
            continue;
        EXPECT_FALSE (handler.getTitle().trim().isEmpty()) << c->getName();
        reachable += c->getWantsKeyboardFocus() ? 1 : 0;
    }
    EXPECT_GT (reachable, 10);
    EXPECT_TRUE (panel->isKeyboardFocusContainer());

    // Learn through its action, as the mouse's click does.
    auto* learn = find<juce::TextButton> (*panel, "Learn 1  Major");
    ASSERT_NE (learn, nullptr);
    ASSERT_TRUE (handlerOf (*learn).getActions().invoke (Action::press));
    pumpMessages();
    EXPECT_EQ (processor().controllerMap.learningSlot(), 0);
    panel->close();
}
