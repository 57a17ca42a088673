// The canvas, and menus and switches that follow their parameters.
#include "editor/BoundWidgets.h"

namespace starlyre::ui
{
Canvas::~Canvas() = default;

void Canvas::paint (juce::Graphics& g)
{
    if (onPaint)
        onPaint (g);
}

//==============================================================================
ParameterMenu::ParameterMenu (juce::AudioProcessorValueTreeState& state, const char* parameterId,
                              const juce::StringArray& items, float indexOffset)
{
    setName (parameterId);
    // Item IDs start at 1 because a ComboBox treats ID 0 as no selection; the code below reads and
    // sets selections by index, not ID.
    addItemList (items, 1);

    auto* parameter = state.getParameter (parameterId);
    jassert (parameter != nullptr);
    // A parameter value v selects item round(v - indexOffset); with no notification sent, the
    // onChange below does not write the value straight back.
    attachment = std::make_unique<juce::ParameterAttachment> (
        *parameter,
        [this, indexOffset] (float value)
        { setSelectedItemIndex (juce::roundToInt (value - indexOffset), juce::dontSendNotification); },
        nullptr);

    onChange = [this, indexOffset]
    {
        // Index -1 means nothing is selected, and then nothing is written; with offset 1, picking
        // the third item (index 2) writes 3.
        if (const int index = getSelectedItemIndex(); index >= 0)
            attachment->setValueAsCompleteGesture (indexOffset + (float) index);
    };
    // Sent after onChange is installed, so the menu shows the parameter's current value when it
    // opens.
    attachment->sendInitialUpdate();
}

ParameterMenu::~ParameterMenu() = default;

//==============================================================================
ParameterSwitch::ParameterSwitch (juce::AudioProcessorValueTreeState& state, const char* parameterId,
                                  const juce::String& label)
    : juce::ToggleButton (label), attachment (state, parameterId, *this)
{
    setName (label);
}

ParameterSwitch::~ParameterSwitch() = default;
} // namespace starlyre::ui
