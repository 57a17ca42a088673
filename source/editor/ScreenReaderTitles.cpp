// What a screen reader is told about each control whose painted text is a symbol or capitals.
#include "editor/EditorImpl.h"

#include "processor/PluginProcessor.h"

using namespace starlyre::ui;

namespace
{
constexpr int longestTitle = 64;

void giveTitle (juce::Component& widget, const juce::String& title)
{
    widget.setTitle (title);
    // The framework's menus announce their choice as their title; this says what they choose.
    if (dynamic_cast<juce::ComboBox*> (&widget) != nullptr)
        widget.setDescription (title);
}
} // namespace

void StarlyreEditor::Impl::setUpTitles()
{
    // A control bound to a parameter is called what the host calls the parameter.
    const std::pair<juce::Component*, const char*> parameterIds[] {
        { &rhythmSwitch, "rhythmOn" }, { &autoBassSwitch, "autoBass" }, { &rhythmMenu, "rhythm" },
        { &tempoSlider, "tempo" },     { &syncSwitch, "sync" },         { &voiceMenu, "voice" },
        { &qualityMenu, "quality" },   { &octaveMenu, "octave" },       { &holdSwitch, "hold" },
        { &autoStrumSwitch, "autoStrum" },
    };
    for (const auto& [widget, id] : parameterIds)
        if (const auto* parameter = processor.parameters.getParameter (id))
            giveTitle (*widget, parameter->getName (longestTitle));

    const std::pair<juce::Component*, const char*> titles[] {
        { &presetBox, "Starlyre preset" },      { &previousButton, "Previous preset" },
        { &nextButton, "Next preset" },         { &keyboardSwitch, "Play from keyboard" },
        { &keyLayoutMenu, "Keyboard layout" },  { &midiButton, "Controller setup" },
        { &allOffButton, "All off" },           { &strumUpButton, "Strum up" },
        { &strumDownButton, "Strum down" },     { &strumPlate, "Strum plate" },
    };
    for (const auto& [widget, title] : titles)
        giveTitle (*widget, title);
}
