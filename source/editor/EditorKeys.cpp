// The window without a mouse: play keys, keyboard focus in reading order, and what a screen
// reader is told about each control.
#include "editor/EditorImpl.h"

#include "processor/PluginProcessor.h"

using namespace starlyre::ui;

namespace
{
/** Arrow keys as steps across the chord grid: (columns, rows). */
std::optional<std::pair<int, int>> gridStep (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return std::nullopt;
    if (key.isKeyCode (juce::KeyPress::leftKey))
        return std::pair { -1, 0 };
    if (key.isKeyCode (juce::KeyPress::rightKey))
        return std::pair { 1, 0 };
    if (key.isKeyCode (juce::KeyPress::upKey))
        return std::pair { 0, -1 };
    if (key.isKeyCode (juce::KeyPress::downKey))
        return std::pair { 0, 1 };
    return std::nullopt;
}
} // namespace

void StarlyreEditor::Impl::setUpKeyboard()
{
    keyboardSwitch.setClickingTogglesState (true);
    keyboardSwitch.setTooltip ("Play the chord buttons from the computer keyboard: the number row plays the major "
                               "chords, Q to ] the minor chords, A to \\ the seventh chords. Space strums down, "
                               "Shift+Space up; Page Up and Page Down change the preset.");
    keyboardSwitch.setToggleState (processor.playsFromKeyboard(), juce::dontSendNotification);
    keyboardSwitch.onClick = [this] { choosePlayingFromKeyboard (keyboardSwitch.getToggleState()); };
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
    for (int type = 0; type < chordButtonTypes; ++type)
        for (int position = 0; position < layout::chordColumns; ++position)
            chordButtons[(size_t) layout::chordButtonIndex (type, position)]->setKeyHint (
                show ? playKeys::hintFor ({ type, position }) : juce::String());
}

bool StarlyreEditor::Impl::keyPressed (const juce::KeyPress& key)
{
    // A control that shows the focus ring has Space and Escape first; from the window itself
    // Space strums (Shift+Space strums up from anywhere).
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool onControl = focused != nullptr && focused != &editor && editor.isParentOf (focused)
                           && focused->hasFocusOutline();
    const bool plain = ! key.getModifiers().isAnyModifierKeyDown();
    if (onControl && plain && key.isKeyCode (juce::KeyPress::spaceKey) && activate (*focused))
        return true;
    if (onControl && plain && key.isKeyCode (juce::KeyPress::escapeKey))
    {
        editor.grabKeyboardFocus(); // back to the window, where Space strums
        return true;
    }

    if (processor.playsFromKeyboard() && keyboardPlay.keyPressed (key))
        return true;

    if (focused == &editor && key.isKeyCode (juce::KeyPress::tabKey))
        return enterReadingOrder (! key.getModifiers().isShiftDown());
    if (focused == nullptr || ! editor.isParentOf (focused))
        return false;

    if (auto* beside = chordButtonBeside (*focused, key))
    {
        beside->grabKeyboardFocus();
        return true;
    }
    return false;
}

bool StarlyreEditor::Impl::enterReadingOrder (bool forwards)
{
    // A window on its own (the standalone's, a host's top level) has no sibling for Tab to go to:
    // from the window itself Tab enters its controls, at the first or (Shift+Tab) the last.
    const auto order = readingOrder();
    (forwards ? order.front() : order.back())->grabKeyboardFocus();
    return true;
}

bool StarlyreEditor::Impl::keyStateChanged() { return keyboardPlay.keyStateChanged(); }

// A key held while the focus moves would never see its release here.
void StarlyreEditor::Impl::focusChanged() { keyboardPlay.releaseAll(); }

ChordButton* StarlyreEditor::Impl::chordButtonBeside (const juce::Component& from, const juce::KeyPress& key) const
{
    const auto step = gridStep (key);
    if (! step.has_value())
        return nullptr;

    for (size_t index = 0; index < chordButtons.size(); ++index)
    {
        if (chordButtons[index].get() != &from)
            continue;
        const int column = (int) index % layout::chordColumns + step->first;
        const int row = (int) index / layout::chordColumns + step->second;
        if (column < 0 || column >= layout::chordColumns || row < 0 || row >= chordButtonTypes)
            return nullptr;
        return chordButtons[(size_t) layout::chordButtonIndex (row, column)].get();
    }
    return nullptr;
}

bool StarlyreEditor::Impl::activate (juce::Component& focused)
{
    auto* handler = focused.getAccessibilityHandler();
    return handler != nullptr && handler->getActions().invoke (juce::AccessibilityActionType::press);
}

std::vector<juce::Component*> StarlyreEditor::Impl::readingOrder()
{
    std::vector<juce::Component*> order { &presetBox, &previousButton, &nextButton, &keyboardSwitch, &midiButton,
                                          &allOffButton };
    for (auto& button : chordButtons)
        order.push_back (button.get());
    for (auto& knob : knobs)
        order.push_back (knob.get());
    for (auto* widget : std::initializer_list<juce::Component*> {
             &rhythmSwitch, &autoBassSwitch, &rhythmMenu, &tempoSlider, &syncSwitch, &strumPlate, &voiceMenu,
             &qualityMenu, &octaveMenu, &holdSwitch, &autoStrumSwitch, &strumUpButton, &strumDownButton })
        order.push_back (widget);
    return order;
}

void StarlyreEditor::Impl::setUpAccessibility()
{
    // Names a screen reader says, where the painted text is a symbol or in capitals.
    const std::pair<juce::Component*, const char*> titles[] {
        { &presetBox, "Starlyre preset" },      { &previousButton, "Previous preset" },
        { &nextButton, "Next preset" },         { &keyboardSwitch, "Play from keyboard" },
        { &midiButton, "Controller setup" },    { &allOffButton, "All off" },
        { &rhythmSwitch, "Rhythm on" },         { &autoBassSwitch, "Auto bass and chord" },
        { &rhythmMenu, "Rhythm pattern" },      { &tempoSlider, "Internal rhythm tempo" },
        { &syncSwitch, "Host sync" },           { &voiceMenu, "Harp voice" },
        { &qualityMenu, "Chord type" },         { &octaveMenu, "Harp octave" },
        { &holdSwitch, "Hold" },                { &autoStrumSwitch, "Auto strum" },
        { &strumUpButton, "Strum up" },         { &strumDownButton, "Strum down" },
        { &strumPlate, "Strum plate" },
    };
    for (const auto& [widget, title] : titles)
    {
        widget->setTitle (title);
        // The framework's menus announce their choice as their title; this says what they choose.
        if (dynamic_cast<juce::ComboBox*> (widget) != nullptr)
            widget->setDescription (title);
    }

    // Focus follows reading order, shows its ring, and stays where the keyboard put it when the
    // mouse plays: a click must not move the focus away from the window's keys.
    int order = 0;
    for (auto* widget : readingOrder())
    {
        widget->setExplicitFocusOrder (++order);
        widget->setMouseClickGrabsKeyboardFocus (false);
        widget->setHasFocusOutline (true);
    }
    tempoSlider.setWantsKeyboardFocus (true);
    strumPlate.setWantsKeyboardFocus (true);
    editor.setWantsKeyboardFocus (true);
}
