// The play keys held down on Windows: real key input (SendInput) into the editor's own window,
// with key repeat as a keyboard makes it. A held key presses its chord once, repeats add
// nothing, and the chord is let go when the key comes up. Judged by the requests the editor
// makes to the processor: under Wine no audio callback runs and the window is not repainted.
#include "../editor/EditorTestSupport.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace editor_test;

namespace
{
/** What a keyboard's auto-repeat sends while a key is held: about 30 key-downs a second. */
constexpr int repeatIntervalMs = 33;
constexpr int holdMs = 1000;
constexpr int settleMs = 300;

// Roots as the chord vocabulary numbers them (C = 0).
constexpr int Db = 1, Gb = 6, B = 11;
constexpr int major = 0, minor = 1, seventh = 2;

/** A key of a US layout (the Wine display's): its virtual-key code and the chord it plays. */
struct HeldKey
{
    const char* name;
    WORD virtualKey;
    int root, type;
};

void sendKey (WORD virtualKey, bool down)
{
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = (WORD) MapVirtualKeyW (virtualKey, MAPVK_VK_TO_VSC);
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ASSERT_EQ (SendInput (1, &input, sizeof (input)), 1u) << "SendInput refused the key";
}

/** Runs the message thread for a while, as the window's event loop would. */
void runMessages (int milliseconds)
{
    for (const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
         juce::Time::getMillisecondCounter() < until;)
    {
        gui_test::pumpMessages();
        juce::Thread::sleep (5);
    }
    gui_test::pumpMessages();
}

class HeldPlayKeys : public EditorFixture
{
protected:
    void SetUp() override
    {
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        runMessages (settleMs);
        ASSERT_TRUE (editor->isShowing()) << "the editor's window did not open";

        // Switched on as a player does it, which also gives the editor the keyboard focus.
        ui().keyboardSwitch.triggerClick();
        runMessages (settleMs);
        ASSERT_TRUE (ui().keyboardSwitch.getToggleState());

        // Under Wine on a display without a window manager, X gives the focus to the window
        // under the pointer; on Windows this only moves the pointer.
        const auto window = (HWND) editor->getWindowHandle();
        const auto corner = editor->localPointToGlobal (juce::Point<int> (4, 4));
        SetCursorPos (corner.x, corner.y);
        SetForegroundWindow (window);
        SetFocus (window);
        editor->grabKeyboardFocus();
        runMessages (settleMs);
        ASSERT_TRUE (editor->hasKeyboardFocus (true)) << "the editor never took the keyboard focus";
        harness.block (16); // empties the request queue
    }

    void TearDown() override
    {
        editor.reset();
        gui_test::pumpMessages();
    }

    int count (Event::Type type, int root, int chordType) const
    {
        int found = 0;
        for (const auto& e : queued())
            found += (e.type == type && e.first == root && e.second == chordType) ? 1 : 0;
        return found;
    }

    int countAll (Event::Type type) const
    {
        int found = 0;
        for (const auto& e : queued())
            found += e.type == type ? 1 : 0;
        return found;
    }
};
} // namespace

TEST_F (HeldPlayKeys, AHeldKeyPressesItsChordOnceAndReleasesItAtKeyUp)
{
    // The keys whose characters are not their virtual-key codes, and a letter as the control.
    // ('#' is a key of ISO layouts only; a US layout makes it with Shift, which plays nothing.)
    const HeldKey keys[] {
        { "q", 'Q', Db, minor },
        { "=", VK_OEM_PLUS, Gb, major },
        { "'", VK_OEM_7, B, seventh },
        { "\\", VK_OEM_5, Gb, seventh },
    };
    for (const auto& key : keys)
    {
        SCOPED_TRACE (key.name);
        harness.block (16);

        sendKey (key.virtualKey, true);
        for (int held = 0; held < holdMs; held += repeatIntervalMs)
        {
            runMessages (repeatIntervalMs);
            sendKey (key.virtualKey, true); // auto-repeat
        }
        runMessages (settleMs);

        EXPECT_EQ (count (Event::ChordPress, key.root, key.type), 1) << "presses while held";
        EXPECT_EQ (countAll (Event::ChordPress), 1) << "presses of any chord while held";
        EXPECT_EQ (countAll (Event::ChordRelease), 0) << "releases while the key was still down";

        sendKey (key.virtualKey, false);
        runMessages (settleMs);

        EXPECT_EQ (count (Event::ChordRelease, key.root, key.type), 1) << "releases after key-up";
        EXPECT_EQ (countAll (Event::ChordPress), 1) << "presses in all";
    }
}
