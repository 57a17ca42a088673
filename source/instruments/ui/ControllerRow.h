#pragma once

#include "instruments/ControllerMap.h"
#include "instruments/ui/ControllerTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace instruments::ui
{
/** One binding slot in the controller setup: its name and MIDI source, Learn and Clear, and on
    knob rows the encoder format and pickup. Everything shown is read back from the map. */
class ControllerRow : public juce::Component
{
public:
    ControllerRow (ControllerMap& map, const ControllerTheme& theme, int slot, const juce::String& name,
                   std::function<void()> callback);

    void refresh();
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isKnobRow() const noexcept;

private:
    void learnClicked();
    void clearClicked();
    void encoderChanged();
    void pickupClicked();
    void changedMap();
    bool isBeingLearned() const noexcept;

    ControllerMap& map;
    ControllerTheme theme;
    int slot;
    juce::String name;
    std::function<void()> callback;
    juce::Label sourceLabel;
    juce::TextButton learnButton { "Learn" };
    juce::TextButton clearButton { "Clear" };
    juce::ComboBox encoderMenu;
    juce::ToggleButton pickupButton { "Pickup" };
};
} // namespace instruments::ui
