/*
 * Plays the plug-in's processor through StandalonePlayer while keeping the framework's standalone
 * window, menu and settings. The constructor takes playing over from the holder's own player and
 * the destructor hands it back. Each of the two steps keeps the player's rule that its processor
 * changes only while it is not registered with the device manager. The Options menu is rebuilt so
 * that a reset can hand playing back around the framework's reset and take it over again
 * afterwards.
 */
#include "standalone/StandaloneWindow.h"

namespace starlyre::standalone
{
StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (title, background, settings, false)
{
    takeOverPlaying();
}

StandaloneWindow::~StandaloneWindow()
{
    handBackPlaying();
}

void StandaloneWindow::takeOverPlaying()
{
    auto& holder = *pluginHolder;
    // Stopping the holder's player leaves it without a processor, so the processor is never played
    // by two callbacks at once.
    holder.stopPlaying();
    holder.deviceManager.removeMidiInputDeviceCallback ({}, &holder.player);
    // The processor is set before the player is registered, because the player must not see a
    // processor change while the device can call it.
    player.setProcessor (holder.processor.get());
    holder.deviceManager.addAudioCallback (&player);
    holder.deviceManager.addMidiInputDeviceCallback ({}, &player);
}

void StandaloneWindow::handBackPlaying()
{
    auto& devices = pluginHolder->deviceManager;
    // The player is unregistered before its processor is cleared, for the same reason as in
    // takeOverPlaying.
    devices.removeMidiInputDeviceCallback ({}, &player);
    devices.removeAudioCallback (&player);
    player.setProcessor (nullptr);
}

void StandaloneWindow::buttonClicked (juce::Button*)
{
    juce::PopupMenu menu;
    // The item ids come from MenuItem, so handleMenuResult reads them as the framework's own menu
    // would.
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));

    menu.showMenuAsync (juce::PopupMenu::Options(),
                        juce::ModalCallbackFunction::forComponent (
                            +[] (int item, StandaloneWindow* window)
                            {
                                // A null window means the window was deleted before the pick, and
                                // item 0 means the menu was dismissed without a choice.
                                if (window != nullptr && item != 0)
                                    window->menuItemChosen (item);
                            },
                            this));
}

void StandaloneWindow::menuItemChosen (int item)
{
    if (item != resetState)
    {
        handleMenuResult (item);
        return;
    }
    // The reset replaces the processor and gives the new one to the framework's player.
    handBackPlaying();
    resetToDefaultState();
    takeOverPlaying();
}
} // namespace starlyre::standalone
