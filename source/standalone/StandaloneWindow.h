#pragma once

#include "standalone/StandalonePlayer.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace starlyre::standalone
{
/** The framework's standalone window (its Options menu, settings dialog and settings file), with
    the processor played by StandalonePlayer instead of the framework's player, which is left
    without a processor. */
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    StandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings);
    ~StandaloneWindow() override;

private:
    /** The Options menu's items, numbered as the framework's window handles them. */
    enum MenuItem
    {
        audioSettings = 1,
        saveState = 2,
        loadState = 3,
        resetState = 4
    };

    void takeOverPlaying();
    void handBackPlaying();
    void buttonClicked (juce::Button*) override;
    void menuItemChosen (int item);

    StandalonePlayer player { getDeviceManager() };
};
} // namespace starlyre::standalone
