// Playing from the keyboard: the switch, the layout menu, the key hints and held keys let go.
#include "editor/EditorImpl.h"

#include "processor/PluginProcessor.h"

using namespace starlyre::ui;

void StarlyreEditor::Impl::setUpKeyboard()
{
    keyboardSwitch.setClickingTogglesState (true);
    keyboardSwitch.setTooltip ("Play the chord buttons from the computer keyboard: the number row plays the major "
                               "chords, the row below it the minor chords, the home row the seventh chords. Space "
                               "strums down, Shift+Space up; Page Up and Page Down change the preset.");
    keyboardSwitch.setToggleState (processor.playsFromKeyboard(), juce::dontSendNotification);
    keyboardSwitch.onClick = [this] { choosePlayingFromKeyboard (keyboardSwitch.getToggleState()); };
    setUpKeyLayouts();
    showKeyHints (processor.playsFromKeyboard());
}

void StarlyreEditor::Impl::setUpKeyLayouts()
{
    // Choice 0 follows the computer's region; the others name a layout, in the table's order.
    keyLayoutMenu.addItem ("Automatic", 1);
    for (size_t i = 0; i < keyLayouts::layouts.size(); ++i)
        keyLayoutMenu.addItem (keyLayouts::layouts[i].name, (int) i + 2);
    keyLayoutMenu.setTooltip ("The computer keyboard's layout: keys play by where they sit, whatever they print. "
                              "Automatic takes the layout usual in the computer's region.");
    keyLayoutMenu.onChange = [this] { chooseKeyLayout (keyLayoutMenu.getSelectedItemIndex()); };
    followKeyLayout();
}

void StarlyreEditor::Impl::chooseKeyLayout (int choice)
{
    if (choice < 0 || choice == processor.keyLayoutChoice())
        return;
    processor.setKeyLayoutChoice (choice);
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
    followKeyLayout();
}

void StarlyreEditor::Impl::followKeyLayout()
{
    // A restored session may choose another; a choice this window does not know is automatic.
    const int choice = processor.keyLayoutChoice();
    if (choice == shownKeyLayout)
        return;
    shownKeyLayout = choice;

    const bool named = choice >= 1 && choice <= keyLayouts::choiceCount;
    keyLayoutMenu.setSelectedItemIndex (named ? choice : 0, juce::dontSendNotification);
    keyboardPlay.setLayout (
        keyLayouts::layouts[(size_t) (named ? choice - 1 : keyLayouts::choiceForRegion (juce::SystemStats::getUserRegion()))]);
    showKeyHints (processor.playsFromKeyboard());
}

void StarlyreEditor::Impl::setPlayingFromKeyboard (bool on)
{
    processor.setPlayFromKeyboard (on);
    keyboardSwitch.setToggleState (on, juce::dontSendNotification);
    if (! on)
        keyboardPlay.releaseAll();
    showKeyHints (on);
}

void StarlyreEditor::Impl::choosePlayingFromKeyboard (bool on)
{
    setPlayingFromKeyboard (on);
    // The switch is saved with the session, outside the parameters: the host must hear of it.
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));

    // The keys reach the window only while it, or something in it, has the focus. Only a
    // person's own switch takes it; a restored session must not take the host's keys.
    if (on && editor.isShowing() && ! editor.hasKeyboardFocus (true))
        editor.grabKeyboardFocus();
}

void StarlyreEditor::Impl::pollKeyboardMode()
{
    // A restored session may switch it either way while the window is open.
    if (processor.playsFromKeyboard() != keyboardSwitch.getToggleState())
        setPlayingFromKeyboard (processor.playsFromKeyboard());
}

void StarlyreEditor::Impl::showKeyHints (bool show)
{
    keyLayoutMenu.setVisible (show);
    for (int type = 0; type < chordButtonTypes; ++type)
        for (int position = 0; position < layout::chordColumns; ++position)
            chordButtons[(size_t) layout::chordButtonIndex (type, position)]->setKeyHint (
                show ? keyLayouts::hintFor (keyboardPlay.keyLayout(), { type, position }) : juce::String());
}

bool StarlyreEditor::Impl::keyStateChanged() { return keyboardPlay.keyStateChanged(); }

// A key held while the focus moves would never see its release here.
void StarlyreEditor::Impl::focusChanged() { keyboardPlay.releaseAll(); }
