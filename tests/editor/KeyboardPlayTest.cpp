// The computer keyboard plays the chord buttons: key rows to button rows, presses and releases
// exactly as the mouse makes them, and every other key left to the host.
#include "EditorTestSupport.h"

#include "editor/KeyboardPlay.h"

#include <set>

using namespace editor_test;

namespace
{
/** The keyboard as the tests hold it: the framework asks this which keys are still down. */
std::set<int> keysDown;
bool isDown (int keyCode) { return keysDown.count (keyCode) > 0; }

juce::KeyPress character (juce::juce_wchar c, juce::ModifierKeys modifiers = {})
{
    return juce::KeyPress ((int) c, modifiers, c);
}

class KeyboardPlayTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        keysDown.clear();
        ui().keyboardPlay.keyIsDown = &isDown;
        ui().setPlayingFromKeyboard (true);
        harness.block (16); // empties the queue
    }

    /** A key goes down (the framework reports its state change, then the press). */
    bool press (const juce::KeyPress& key)
    {
        keysDown.insert (key.getKeyCode());
        editor->keyStateChanged (true);
        return editor->keyPressed (key);
    }

    void release (const juce::KeyPress& key)
    {
        keysDown.erase (key.getKeyCode());
        editor->keyStateChanged (false);
    }

    std::vector<std::tuple<int, int, int>> events() const
    {
        std::vector<std::tuple<int, int, int>> result;
        for (const auto& e : queued())
            result.emplace_back (e.type, e.first, e.second);
        return result;
    }
};

using Press = std::tuple<int, int, int>;
Press chordPress (int root, int type) { return { Event::ChordPress, root, type }; }
Press chordRelease (int root, int type) { return { Event::ChordRelease, root, type }; }

// Roots as the chord vocabulary numbers them (C = 0).
constexpr int Db = 1, G = 7, Gb = 6;
constexpr int major = 0, minor = 1, seventh = 2;
} // namespace

TEST_F (KeyboardPlayTest, EachPlayKeyPressesAndReleasesItsChordButton)
{
    struct Case
    {
        juce::juce_wchar key;
        int root, type;
    };
    // Each row's first and last key, a key in the middle, and the spellings a layout may report.
    const Case cases[] {
        { '1', Db, major },   { '7', G, major },    { '=', Gb, major },    { 'q', Db, minor },
        { 'Q', Db, minor },   { 'u', G, minor },    { ']', Gb, minor },    { 'a', Db, seventh },
        { 'j', G, seventh },  { '\\', Gb, seventh }, { '#', Gb, seventh },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::charToString (c.key).toStdString());
        EXPECT_TRUE (press (character (c.key)));
        EXPECT_EQ (events(), std::vector<Press> { chordPress (c.root, c.type) });
        harness.block (16);

        release (character (c.key));
        EXPECT_EQ (events(), std::vector<Press> { chordRelease (c.root, c.type) });
        harness.block (16);
    }
}

TEST_F (KeyboardPlayTest, SpaceStrumsAndPageKeysStepThePreset)
{
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    release (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' ')));
    EXPECT_EQ (events(), (std::vector<Press> { { Event::Sweep, 0, 0 }, { Event::Sweep, 1, 0 } }));

    const int last = processor().getNumPrograms() - 1;
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::pageUpKey)));
    EXPECT_EQ (processor().getCurrentProgram(), last);
    release (juce::KeyPress (juce::KeyPress::pageUpKey));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::pageDownKey)));
    EXPECT_EQ (processor().getCurrentProgram(), 0);
}

TEST_F (KeyboardPlayTest, KeyRepeatNeverPlaysAHeldChordAgain)
{
    const auto g = character ('7');
    EXPECT_TRUE (press (g));
    for (int repeat = 0; repeat < 5; ++repeat)
        EXPECT_TRUE (editor->keyPressed (g)); // taken, so the host does not see it either
    // Another key coming and going leaves the held chord alone.
    EXPECT_TRUE (press (character ('u')));
    release (character ('u'));
    release (g);

    EXPECT_EQ (events(), (std::vector<Press> { chordPress (G, major), chordPress (G, minor), chordRelease (G, minor),
                                               chordRelease (G, major) }));
}

TEST_F (KeyboardPlayTest, OtherKeysAndShortcutsGoToTheHost)
{
    const juce::KeyPress others[] {
        character ('z'),
        character ('/'),
        character ('7', juce::ModifierKeys::ctrlModifier),
        character ('q', juce::ModifierKeys::commandModifier),
        character ('a', juce::ModifierKeys::altModifier),
        character ('Q', juce::ModifierKeys::shiftModifier),
        juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, ' '),
        juce::KeyPress (juce::KeyPress::pageUpKey, juce::ModifierKeys::shiftModifier, 0),
        juce::KeyPress (juce::KeyPress::F1Key),
        juce::KeyPress (juce::KeyPress::returnKey),
        juce::KeyPress (juce::KeyPress::tabKey),
    };
    for (const auto& key : others)
    {
        SCOPED_TRACE (key.getTextDescription().toStdString());
        EXPECT_FALSE (press (key));
        release (key);
    }
    EXPECT_TRUE (events().empty());
    EXPECT_EQ (processor().getCurrentProgram(), 0);
}

TEST_F (KeyboardPlayTest, SwitchedOffThePlayKeysAreTheHostsAgain)
{
    ui().setPlayingFromKeyboard (false);
    for (const auto key : { character ('7'), character ('q'), juce::KeyPress (juce::KeyPress::spaceKey),
                            juce::KeyPress (juce::KeyPress::pageDownKey) })
        EXPECT_FALSE (press (key));
    EXPECT_TRUE (events().empty());
    EXPECT_EQ (processor().getCurrentProgram(), 0);
}

TEST_F (KeyboardPlayTest, NoChordStaysHeldWhenTheKeysCanNoLongerBeFollowed)
{
    struct Case
    {
        const char* when;
        std::function<void()> happen;
    };
    const Case cases[] {
        { "the window loses the focus", [this] { editor->focusLost (juce::Component::focusChangedByMouseClick); } },
        { "the focus moves inside the window",
          [this] { editor->focusOfChildComponentChanged (juce::Component::focusChangedByTabKey); } },
        { "playing from the keyboard is switched off",
          [this]
          {
              ui().keyboardSwitch.triggerClick();
              pumpMessages();
          } },
        { "the window closes", [this] { editor.reset(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);
        editor = std::make_unique<StarlyreEditor> (harness.processor);
        SetUp();
        press (character ('7'));
        press (character ('a'));
        harness.block (16);

        c.happen();
        auto released = events();
        std::sort (released.begin(), released.end());
        EXPECT_EQ (released, (std::vector<Press> { chordRelease (Db, seventh), chordRelease (G, major) }));
        harness.block (16);
        if (editor != nullptr)
            release (character ('7')); // a release after the fact sends nothing more
        EXPECT_TRUE (events().empty());
    }
}

TEST_F (KeyboardPlayTest, AKeyPlaysExactlyWhatAMouseClickPlays)
{
    // The same chord, held for the same blocks, with the key and with the mouse on twin instruments.
    Harness mouseHarness;
    StarlyreEditor mouseEditor (mouseHarness.processor);
    auto& button = *mouseEditor.getImpl().chordButtons[(size_t) starlyre::ui::layout::chordColumnOf (G)];
    ASSERT_EQ (button.getName(), "G major");

    const auto g = character ('7');
    std::vector<float> keyed, clicked;
    const auto record = [] (Harness& h, std::vector<float>& into)
    {
        const auto& out = h.block (512);
        into.insert (into.end(), out.getReadPointer (0), out.getReadPointer (0) + 512);
    };

    press (g);
    mouseDown (button, button.getLocalBounds().getCentre().toFloat());
    for (int i = 0; i < 20; ++i)
    {
        record (harness, keyed);
        record (mouseHarness, clicked);
    }
    release (g);
    mouseUp (button, button.getLocalBounds().getCentre().toFloat());
    for (int i = 0; i < 40; ++i)
    {
        record (harness, keyed);
        record (mouseHarness, clicked);
    }

    EXPECT_GT (*std::max_element (keyed.begin(), keyed.end()), 0.01f);
    EXPECT_EQ (keyed, clicked);
}

TEST_F (KeyboardPlayTest, TheSwitchIsSavedWithTheSessionAndFollowsARestore)
{
    juce::MemoryBlock on;
    processor().getStateInformation (on);
    ui().setPlayingFromKeyboard (false);
    juce::MemoryBlock off;
    processor().getStateInformation (off);
    EXPECT_NE (on, off);

    // Restored with the window open: the switch and the hints follow within one tick.
    processor().setStateInformation (on.getData(), (int) on.getSize());
    tick();
    EXPECT_TRUE (ui().keyboardSwitch.getToggleState());
    EXPECT_TRUE (press (character ('7')));

    processor().setStateInformation (off.getData(), (int) off.getSize());
    EXPECT_FALSE (processor().playsFromKeyboard());
    tick();
    EXPECT_FALSE (ui().keyboardSwitch.getToggleState());
    EXPECT_FALSE (press (character ('u')));
}
