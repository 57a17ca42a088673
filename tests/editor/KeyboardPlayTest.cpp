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
// Answers the editor's keyIsDown query from keysDown. A key counts as held exactly while a test
// keeps its code in the set, so press() and release() change the set before they report a state
// change.
bool isDown (int keyCode) { return keysDown.count (keyCode) > 0; }

// Builds a key whose key code and text character are both c, so tests can name keys by what they
// print. release() rebuilds the key without modifiers, which still clears the same code from
// keysDown.
juce::KeyPress character (juce::juce_wchar c, juce::ModifierKeys modifiers = {})
{
    return juce::KeyPress ((int) c, modifiers, c);
}

// Every test starts with playing from the keyboard switched on, no key held and an empty event
// queue. The last test calls SetUp again by hand after making a fresh editor, so SetUp must stay
// repeatable.
class KeyboardPlayTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // keysDown lives at namespace scope and outlives each test, so it is emptied here. A code
        // left in it would look held to the next editor.
        keysDown.clear();
        // The hook belongs to the editor now open. A newly made editor has to go through SetUp
        // again before its key state can be followed.
        ui().keyboardPlay.keyIsDown = &isDown;
        ui().setPlayingFromKeyboard (true);
        // Rendering a block is what takes the queued events away. Later events() calls therefore
        // see only what the test itself causes.
        harness.block (16); // empties the queue
    }

    /** A key goes down (the framework reports its state change, then the press). */
    bool press (const juce::KeyPress& key)
    {
        // The code goes into the set before the state change is reported, so the editor's query
        // already sees the key down. keyPressed returns true when the editor takes the key and
        // false when it leaves it to the host.
        keysDown.insert (key.getKeyCode());
        editor->keyStateChanged (true);
        return editor->keyPressed (key);
    }

    // A release is reported only as a state change, with no key event of its own. The editor has
    // to notice from isDown that the key has gone up.
    void release (const juce::KeyPress& key)
    {
        // The code is erased first, so the following state change finds the key no longer down.
        keysDown.erase (key.getKeyCode());
        editor->keyStateChanged (false);
    }

    /** A layout chosen from the window's menu, as a person does. */
    void chooseLayout (int choice)
    {
        // Menu index 0 is the automatic entry, so layout choice n sits at index 1 + n. The
        // synchronous notification makes the processor hold the choice before the assertion runs.
        ui().keyLayoutMenu.setSelectedItemIndex (1 + choice, juce::sendNotificationSync);
        ASSERT_EQ (processor().keyLayoutChoice(), 1 + choice);
    }

    // Flattens the queued events into (type, first, second) so they compare directly with Press
    // values. Events pile up across calls until harness.block renders them.
    std::vector<std::tuple<int, int, int>> events() const
    {
        std::vector<std::tuple<int, int, int>> result;
        for (const auto& e : queued())
            result.emplace_back (e.type, e.first, e.second);
        return result;
    }
};

using Press = std::tuple<int, int, int>;
// A queued event as the tests expect it: the event type, then the root, then the chord type.
Press chordPress (int root, int type) { return { Event::ChordPress, root, type }; }
Press chordRelease (int root, int type) { return { Event::ChordRelease, root, type }; }

// Roots as the chord vocabulary numbers them (C = 0).
constexpr int C = 0, Db = 1, E = 4, G = 7, Gb = 6, Ab = 8, B = 11;
// Chord types as the events carry them. Each type is also one row of chord buttons, as the
// layout-table test walks them.
constexpr int major = 0, minor = 1, seventh = 2;
} // namespace

// For each case the layout is chosen again, and the key goes down and up. A key is taken exactly
// when it plays a chord. That chord is queued once on the way down and released once on the way
// up, and a key that plays nothing queues nothing.
TEST_F (KeyboardPlayTest, EachPlayKeyPressesAndReleasesItsChordButtonOnEveryLayout)
{
    using namespace starlyre::ui::keyLayouts;
    struct Case
    {
        Choice layout;
        juce::juce_wchar key;
        std::optional<std::pair<int, int>> chord; // root, type; nothing for a key that plays none
        bool dead = false;                        // a dead key: only its going down is reported
    };
    // Each row's ends and middle, shifted and capitalised spellings, and the keys the layouts
    // move: AZERTY's A and Q, QWERTZ's Z and Y, the keys that print accents.
    const Case cases[] {
        { usQwerty, '1', { { Db, major } } },         { usQwerty, '=', { { Gb, major } } },
        { usQwerty, '+', { { Gb, major } } },         { usQwerty, '@', { { Ab, major } } },
        { usQwerty, 'q', { { Db, minor } } },         { usQwerty, 'Q', { { Db, minor } } },
        { usQwerty, '}', { { Gb, minor } } },         { usQwerty, 'j', { { G, seventh } } },
        { usQwerty, '\\', { { Gb, seventh } } },      { usQwerty, 'z', std::nullopt },
        { ukQwerty, '#', { { Gb, seventh } } },       { ukQwerty, '~', { { Gb, seventh } } },
        { ukQwerty, '"', { { Ab, major } } },         { ukQwerty, '@', { { B, seventh } } },
        { germanQwertz, 'z', { { C, minor } } },      { germanQwertz, 'y', std::nullopt },
        { germanQwertz, 0xfc, { { B, minor } } },     { germanQwertz, 0xdc, { { B, minor } } },
        { germanQwertz, '+', { { Gb, minor } } },     { germanQwertz, 0xdf, { { B, major } } },
        { germanQwertz, 0xf6, { { E, seventh } } },   { germanQwertz, 0xe4, { { B, seventh } } },
        { germanQwertz, '#', { { Gb, seventh } } },   { germanQwertz, 0xb4, { { Gb, major } }, true },
        { frenchAzerty, '&', { { Db, major } } },     { frenchAzerty, '1', { { Db, major } } },
        { frenchAzerty, 0xe9, { { Ab, major } } },    { frenchAzerty, '=', { { Gb, major } } },
        { frenchAzerty, 'a', { { Db, minor } } },     { frenchAzerty, 'z', { { Ab, minor } } },
        { frenchAzerty, '$', { { Gb, minor } } },     { frenchAzerty, 'q', { { Db, seventh } } },
        { frenchAzerty, 'm', { { E, seventh } } },    { frenchAzerty, 0xf9, { { B, seventh } } },
        { frenchAzerty, '*', { { Gb, seventh } } },   { frenchAzerty, '^', { { B, minor } }, true },
        { frenchAzerty, 'w', std::nullopt },
    };
    for (const auto& c : cases)
    {
        // The trace names the layout and the key, so a failure points at one case.
        SCOPED_TRACE (juce::String (layouts[(size_t) c.layout].name) + " " + juce::String::charToString (c.key));
        chooseLayout (c.layout);
        // Only letters that report as upper case get the shift flag, so 'Q' on usQwerty must still
        // give Db minor. Symbols such as '+' or '@' go without shift and must be found by their
        // printed character alone.
        const auto shift = juce::CharacterFunctions::isUpperCase (c.key) ? juce::ModifierKeys::shiftModifier : 0;
        if (c.dead)
        {
            // A dead key reaches the editor only as a state change, with no key event. The test
            // marks the code that deadKeyCode derives from the character, and the editor must
            // claim the change by returning true.
            keysDown.insert (starlyre::ui::deadKeyCode ((int) c.key));
            EXPECT_TRUE (editor->keyStateChanged (true));
        }
        else
        {
            EXPECT_EQ (press (character (c.key, shift)), c.chord.has_value());
        }
        // A key that plays nothing must leave the queue empty. It is still released so that
        // keysDown stays clean for the next case.
        if (! c.chord.has_value())
        {
            EXPECT_TRUE (events().empty());
            release (character (c.key));
            continue;
        }
        EXPECT_EQ (events(), std::vector<Press> { chordPress (c.chord->first, c.chord->second) });
        // Drains the press, so the next check sees only the release.
        harness.block (16);

        if (c.dead)
        {
            // The dead key goes up the same way it went down, through the key state alone.
            keysDown.erase (starlyre::ui::deadKeyCode ((int) c.key));
            editor->keyStateChanged (false);
        }
        else
        {
            release (character (c.key));
        }
        EXPECT_EQ (events(), std::vector<Press> { chordRelease (c.chord->first, c.chord->second) });
        // Drains the release before the next case chooses its layout.
        harness.block (16);
    }
}

// In every layout, each character of a row's plain and shifted spellings maps back to that row's
// chord type and that column. Together the characters reach every button.
TEST_F (KeyboardPlayTest, EachLayoutNamesEveryKeyOnceSoEveryChordHasOneKey)
{
    using namespace starlyre::ui;
    for (const auto& layout : keyLayouts::layouts)
    {
        SCOPED_TRACE (layout.name);
        std::set<std::pair<int, int>> reached;
        for (int type = 0; type < chordButtonTypes; ++type)
        {
            for (const auto* row : { layout.plain[(size_t) type], layout.shifted[(size_t) type] })
            {
                // Each row must hold exactly one character per chord column. A wrong length ends
                // the test here, before the positions are read.
                ASSERT_EQ (std::char_traits<char32_t>::length (row), (size_t) layout::chordColumns) << type;
                for (int position = 0; position < layout::chordColumns; ++position)
                {
                    // The lookup goes by character alone, so the same character in two places
                    // would show up as a wrong type or position at the next check.
                    const auto chord = keyLayouts::chordFor (layout, (juce::juce_wchar) row[position]);
                    ASSERT_TRUE (chord.has_value());
                    EXPECT_EQ (std::pair (chord->type, chord->position), std::pair (type, position))
                        << juce::String::charToString ((juce::juce_wchar) row[position]);
                    reached.insert ({ chord->type, chord->position });
                }
            }
        }
        // Plain and shifted rows reach the same buttons, and the set counts each button once. Its
        // size equals types times columns only when no button is left without a key.
        EXPECT_EQ (reached.size(), (size_t) (chordButtonTypes * layout::chordColumns));
    }
}

// A session that never chose a layout saves no layout entry. Choosing AZERTY changes the saved
// state. Restoring either state moves the menu after one poll, and the restored AZERTY layout is
// then in force for playing.
TEST_F (KeyboardPlayTest, AChosenLayoutIsSavedWithTheSession)
{
    using namespace starlyre::ui::keyLayouts;
    juce::MemoryBlock automatic;
    processor().getStateInformation (automatic);
    EXPECT_FALSE (automatic.toString().contains ("keyLayout")) << "a session that chose none saves as before";

    chooseLayout (frenchAzerty);
    juce::MemoryBlock french;
    processor().getStateInformation (french);
    EXPECT_NE (french, automatic);

    processor().setStateInformation (automatic.getData(), (int) automatic.getSize());
    // The editor follows a restored state on its timer poll, not at the restore itself, so each
    // check waits for one tick.
    tick();
    EXPECT_EQ (ui().keyLayoutMenu.getSelectedItemIndex(), 0);
    processor().setStateInformation (french.getData(), (int) french.getSize());
    tick();
    EXPECT_EQ (ui().keyLayoutMenu.getSelectedItemIndex(), 1 + frenchAzerty);
    // On AZERTY, 'q' sits in the seventh row. Getting Db seventh rather than Db minor shows the
    // restored layout is the one playing.
    EXPECT_TRUE (press (character ('q')));
    EXPECT_EQ (events(), std::vector<Press> { chordPress (Db, seventh) });
}

// Plain space queues a Sweep with 0 as its first value, and shift+space queues one with 1. From
// program 0, Page Up wraps to the last program, and Page Down from there wraps back to 0.
TEST_F (KeyboardPlayTest, SpaceStrumsAndPageKeysStepThePreset)
{
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    // Space is let go in between, so the shifted press is a fresh one rather than a repeat of a
    // held key.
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

// While '7' stays held, further key events with no state change are repeats: taken, but queueing
// nothing. A second key held and let go touches only its own chord.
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

    // '7' gives G major and 'u' gives G minor. Letting 'u' go releases only G minor, and G major
    // goes only when '7' does.
    EXPECT_EQ (events(), (std::vector<Press> { chordPress (G, major), chordPress (G, minor), chordRelease (G, minor),
                                               chordRelease (G, major) }));
}

TEST_F (KeyboardPlayTest, OtherKeysAndShortcutsGoToTheHost)
{
    // Keys that play nothing in the layout in use, play keys with Ctrl, Command or Alt, shifted
    // Page Up and keys with no musical role all go unclaimed. None of them queues a chord or
    // changes the program.
    const juce::KeyPress others[] {
        character ('z'),
        character ('/'),
        character ('7', juce::ModifierKeys::ctrlModifier),
        character ('q', juce::ModifierKeys::commandModifier),
        character ('a', juce::ModifierKeys::altModifier),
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
    // Program 0 means even shift+Page Up did not step the preset.
    EXPECT_EQ (processor().getCurrentProgram(), 0);
}

TEST_F (KeyboardPlayTest, SwitchedOffThePlayKeysAreTheHostsAgain)
{
    // With the switch off, the editor claims none of the play keys, including space and Page Down.
    ui().setPlayingFromKeyboard (false);
    for (const auto key : { character ('7'), character ('q'), juce::KeyPress (juce::KeyPress::spaceKey),
                            juce::KeyPress (juce::KeyPress::pageDownKey) })
        EXPECT_FALSE (press (key));
    EXPECT_TRUE (events().empty());
    EXPECT_EQ (processor().getCurrentProgram(), 0);
}

// With two chords held, each way of losing track of the keys must release both at once. A key
// going up afterwards must send nothing.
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
        // The last case destroys the editor, so every case builds a fresh one. SetUp then hooks
        // the key query up to it and clears the set.
        editor = std::make_unique<StarlyreEditor> (harness.processor);
        SetUp();
        // In this default layout, '7' holds G major and 'a' holds Db seventh.
        press (character ('7'));
        press (character ('a'));
        harness.block (16);

        c.happen();
        auto released = events();
        // Only which chords are released is checked, not their order. Sorting by (type, root,
        // chord type) puts Db before G.
        std::sort (released.begin(), released.end());
        EXPECT_EQ (released, (std::vector<Press> { chordRelease (Db, seventh), chordRelease (G, major) }));
        harness.block (16);
        // After the close case there is no editor left to report a key going up to.
        if (editor != nullptr)
            release (character ('7')); // a release after the fact sends nothing more
        EXPECT_TRUE (events().empty());
    }
}

// The same G major is played with a key on one instrument and with the mouse on a twin. It is held
// for 20 blocks of 512 samples and then left to ring for 40 more. Both outputs must match sample
// for sample, and the peak check keeps the match from being two silences.
TEST_F (KeyboardPlayTest, AKeyPlaysExactlyWhatAMouseClickPlays)
{
    // The same chord, held for the same blocks, with the key and with the mouse on twin instruments.
    Harness mouseHarness;
    StarlyreEditor mouseEditor (mouseHarness.processor);
    // chordColumnOf gives the button column for a root. The name check confirms this button in the
    // first row is the major one.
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
    // Both starts happen before the first block, so both chords begin at the same sample.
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
    // Exact float equality, so any difference in timing or voicing between key and mouse fails.
    EXPECT_EQ (keyed, clicked);
}

// The keyboard switch is part of the saved state. After a restore, the processor follows at once
// and the window follows on its next poll, and whether a play key is taken follows the switch.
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
    // The processor already reports the restored switch before any tick. Only the window waits for
    // its poll.
    EXPECT_FALSE (processor().playsFromKeyboard());
    tick();
    EXPECT_FALSE (ui().keyboardSwitch.getToggleState());
    EXPECT_FALSE (press (character ('u')));
}
