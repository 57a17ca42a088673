// The window without a mouse: where keys go, and keyboard focus in reading order.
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
    std::vector<juce::Component*> order { &presetBox,      &previousButton, &nextButton, &keyboardSwitch,
                                          &keyLayoutMenu, &midiButton,     &allOffButton };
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

void StarlyreEditor::Impl::setUpFocusOrder()
{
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
