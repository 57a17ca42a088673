// The editor in a real window: shown, focused and typed into through the window's peer.
#include "ShownEditor.h"

namespace window_test
{
// Pumps the message thread and then tests the condition, sleeping 5 ms between tries. After the
// time is up it pumps and tests once more, so a condition that came true during the last sleep
// still passes. With 0 ms, only that final check runs.
bool waitFor (const std::function<bool()>& condition, int milliseconds)
{
    for (const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
         juce::Time::getMillisecondCounter() < until;)
    {
        gui_test::pumpMessages();
        if (condition())
            return true;
        juce::Thread::sleep (5);
    }
    gui_test::pumpMessages();
    return condition();
}

void saveSnapshot (juce::Component& component, const char* fileName)
{
    // FileOutputStream writes after any existing content, so the old picture is deleted first.
    const juce::File file = juce::File (STARLYRE_SNAPSHOT_DIR).getChildFile (fileName);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << file.getFullPathName();
}

void ShownEditor::SetUp()
{
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Waits for the peer because type delivers keys through it.
    ASSERT_TRUE (waitFor ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));
    // The window system maps the window a moment later; focus can only move once it has.
    ASSERT_TRUE (focus (*editor)) << "the window never took the keyboard focus";
}

void ShownEditor::TearDown()
{
    // The editor goes first; the pump then handles any messages its deletion posted.
    editor.reset();
    gui_test::pumpMessages();
}

bool ShownEditor::focus (juce::Component& component)
{
    return waitFor (
        [&component]
        {
            // Asks again on every pump, since the window system may refuse the focus until the
            // window is mapped.
            if (! component.hasKeyboardFocus (false))
                component.grabKeyboardFocus();
            return component.hasKeyboardFocus (false);
        });
}

bool ShownEditor::type (const juce::KeyPress& key)
{
    auto* peer = editor->getPeer();
    // False when there is no peer or no component used the key; the pump lets the key's queued
    // effects run before the caller checks them.
    const bool used = peer != nullptr && peer->handleKeyPress (key);
    gui_test::pumpMessages();
    return used;
}
} // namespace window_test
