#pragma once

#include "instruments/ControllerMap.h"
#include "instruments/ui/ControllerRow.h"
#include "instruments/ui/ControllerTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace instruments::ui
{
/** The controller setup: a profile menu, file and default actions, and the rows that learn,
    clear and tune each binding, on the tabs Actions, Knobs and Help. It knows only the map it
    edits and the slot names it is given, and works on the message thread. */
class ControllerPanel : public juce::Component, public juce::Timer
{
public:
    enum Tab
    {
        actionsTab = 0,
        knobsTab = 1,
        helpTab = 2
    };

    static constexpr int width = 740;
    static constexpr int height = 554;
    static constexpr int refreshHz = 12;

    ControllerPanel (ControllerMap& map, ControllerTheme theme, const juce::StringArray& actionNames,
                     const juce::StringArray& knobNames);
    ~ControllerPanel() override;

    void showTab (int tab);
    void refresh();
    void chooseFile (bool save);
    void paintHelp (juce::Graphics&);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Lets go of the map at once: the timer stops, an open file chooser goes and a learn in
        progress ends. The destructor does the same; a window that goes before this panel's
        owner has deleted it calls this, so nothing reaches a map that may be gone. */
    void close();

    /** The line under the rows: the panel's own message, else the map's status. */
    juce::String statusLine() const;
    bool isCancelShown() const noexcept { return cancelButton.isVisible(); }

    /** Shows a file chooser and reports the chosen file, or an empty one when the user cancels.
        Tests replace it; the panel keeps only a weak hold on itself in what it hands over. */
    using ChooserLauncher = std::function<void (juce::FileChooser&, int modes, std::function<void (const juce::File&)>)>;
    ChooserLauncher launchChooser;

private:
    void profileChosen();
    void makeDefaultClicked();
    void resetDefaultClicked();
    void cancelClicked();
    void rowChanged();
    void fileChosen (bool save, const juce::File& file);
    void rebuildProfileMenu (const juce::String& displayName);
    void paintColumnHeaders (juce::Graphics&);

    ControllerMap& map;
    ControllerTheme theme;
    juce::ComboBox profileMenu;
    juce::TextButton saveButton { "Save..." };
    juce::TextButton loadButton { "Load..." };
    juce::TextButton makeDefaultButton { "Make Default" };
    juce::TextButton resetDefaultButton { "Reset Default" };
    juce::TextButton actionsButton { "Actions" };
    juce::TextButton knobsButton { "Knobs" };
    juce::TextButton helpButton { "Help" };
    juce::TextButton cancelButton { "Cancel" };
    std::vector<std::unique_ptr<ControllerRow>> actionRows;
    std::vector<std::unique_ptr<ControllerRow>> knobRows;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String shownProfileName;
    juce::String message;
    int tab = actionsTab;
    bool closing = false;
};
} // namespace instruments::ui
