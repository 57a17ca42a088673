// The controller setup panel: profiles, files, defaults, tabs of rows and the status line.
#include "instruments/ui/ControllerPanel.h"

#include "instruments/ui/Lettering.h"

#include <functional>

namespace instruments::ui
{
namespace
{
/** Every widget a screen reader or the Tab key can reach says what it is (its name, which
    carries its row: "Learn 3  Seventh") and shows a focus ring; Tab stays inside the panel. */
void makeKeyboardReachable (juce::Component& panel)
{
    panel.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // A std::function rather than a plain lambda, because the walk calls itself for each child and
    // a lambda cannot name its own type. It goes depth first, so the buttons inside each row are
    // reached as well as the rows.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // A title that is already set is kept. Only a named, untitled widget takes its name as
            // its title, which is how a row's "Learn 3  Seventh" reaches a screen reader.
            if (child->getTitle().isEmpty() && child->getName().isNotEmpty())
                child->setTitle (child->getName());
            if (child->getWantsKeyboardFocus())
                child->setHasFocusOutline (true);
            visit (*child);
        }
    };
    visit (panel);
}

// The combo box item ids start at 1 because the framework keeps 0 to mean no selection.
// profileChosen compares the selected id with these values, and rebuildProfileMenu selects one of
// them.
constexpr int genericItem = 1, akaiItem = 2, customItem = 3;
// These two names are compared with the map's display name when the menu is rebuilt. A custom
// profile whose name matches one of them selects that built-in item rather than a custom one.
const juce::String genericName { "Generic keyboard" };
const juce::String akaiName { "Akai MPK mini IV" };

// Layout, in panel pixels.
const juce::Rectangle<int> profileMenuBounds { 22, 85, 277, 31 };
const juce::Rectangle<int> saveBounds { 307, 85, 65, 31 };
const juce::Rectangle<int> loadBounds { 380, 85, 65, 31 };
const juce::Rectangle<int> makeDefaultBounds { 453, 85, 134, 31 };
const juce::Rectangle<int> resetDefaultBounds { 595, 85, 123, 31 };
// Indexed by the Tab values 0, 1 and 2 in resized, so the order here must follow the enum.
const juce::Rectangle<int> tabBounds[] { { 22, 132, 224, 29 }, { 258, 132, 224, 29 }, { 494, 132, 224, 29 } };
const juce::Rectangle<int> cancelBounds { 632, 497, 82, 29 };
// Each row sits 31 pixels below the one before it: 29 pixels of height and a 2-pixel gap. Row 0
// spans y 193 to 222, and row 8 spans 441 to 470, which is still above the divider at 481.
juce::Rectangle<int> rowBounds (int i) { return { 24, 193 + 31 * i, 694, 29 }; }
constexpr int dividerY = 481;
// The status text starts at x 25. With Cancel shown it ends at 617, clear of the button at 632.
// Without Cancel it ends at 715.
constexpr int statusWidthWithCancel = 592, statusWidth = 690;

// A column heading that is painted only while its tab is showing. x and width are in panel pixels,
// and every heading is drawn at y 170.
struct Header
{
    int tab;
    const char* text;
    int x;
    int width;
};

const Header headers[] {
    { ControllerPanel::actionsTab, "ACTION", 29, 177 },       { ControllerPanel::actionsTab, "MIDI SOURCE", 222, 300 },
    { ControllerPanel::knobsTab, "SOUND CONTROL", 29, 177 },  { ControllerPanel::knobsTab, "MIDI SOURCE", 130, 300 },
    { ControllerPanel::knobsTab, "ENCODER FORMAT", 289, 175 }, { ControllerPanel::knobsTab, "PICKUP", 474, 75 },
};

struct HelpEntry
{
    const char* heading;
    const char* body;
};

const HelpEntry help[] {
    { "Start with the keys",
      "Generic keyboard leaves extra controls unassigned. Your ordinary keyboard notes continue to choose chord roots." },
    { "Learn one control at a time",
      "Click Learn, then press one pad or move one control. Use momentary pads or buttons, with Note Repeat off. "
      "Clear removes an assignment." },
    { "Keep pad notes separate from keys",
      "A pad and key sending the same note and MIDI channel act alike. Put pads on another channel to keep those "
      "keys playable. Duplicate assignments are rejected." },
    { "Choose the right encoder format",
      "Absolute knobs send their position. Pickup prevents jumps after a sound change. For endless encoders, match "
      "their relative format; pickup is then unnecessary." },
    { "Keep a reusable controller profile",
      "Mappings stay in the host project and survive sound-preset changes. Save and Load share named profiles; "
      "Make Default applies your setup to new instances." },
};

// The launcher used when tests have not replaced it. The chooser's result is passed on as it is,
// so a cancelled dialog reaches fileChosen as an empty File.
void launchNativeChooser (juce::FileChooser& chooser, int modes, std::function<void (const juce::File&)> done)
{
    chooser.launchAsync (modes, [done = std::move (done)] (const juce::FileChooser& c) { done (c.getResult()); });
}
} // namespace

ControllerPanel::ControllerPanel (ControllerMap& m, ControllerTheme t, const juce::StringArray& actionNames,
                                  const juce::StringArray& knobNames)
    : launchChooser (launchNativeChooser), map (m), theme (t)
{
    // The rows are added after these, in a later loop, once they have been built.
    for (auto* c : std::initializer_list<juce::Component*> { &profileMenu, &saveButton, &loadButton, &makeDefaultButton,
                                                            &resetDefaultButton, &actionsButton, &knobsButton,
                                                            &helpButton, &cancelButton })
        addAndMakeVisible (c);

    profileMenu.setName ("Controller profile");
    profileMenu.setColour (juce::ComboBox::textColourId, theme.text);
    profileMenu.setColour (juce::ComboBox::backgroundColourId, theme.surface);
    profileMenu.setColour (juce::ComboBox::outlineColourId, theme.outline);
    profileMenu.setTooltip ("Start with ordinary keyboard input, choose a built-in setup, or load your own saved profile.");
    saveButton.setTooltip ("Save a reusable named controller profile as a JSON file.");
    loadButton.setTooltip ("Load a saved controller profile.");
    makeDefaultButton.setTooltip ("Use the current mappings for new instances of this instrument.");
    resetDefaultButton.setTooltip ("Clear the saved startup default and return to Generic keyboard.");
    cancelButton.setTooltip ("Cancel MIDI Learn without changing this assignment.");

    profileMenu.onChange = [this] { profileChosen(); };
    saveButton.onClick = [this] { chooseFile (true); };
    loadButton.onClick = [this] { chooseFile (false); };
    makeDefaultButton.onClick = [this] { makeDefaultClicked(); };
    resetDefaultButton.onClick = [this] { resetDefaultClicked(); };
    cancelButton.onClick = [this] { cancelClicked(); };
    actionsButton.onClick = [this] { showTab (actionsTab); };
    knobsButton.onClick = [this] { showTab (knobsTab); };
    helpButton.onClick = [this] { showTab (helpTab); };

    const auto onRowChange = [this] { rowChanged(); };
    // Action rows are numbered from 1 and named "1  name". StringArray gives an empty string for
    // an index it lacks, so a short names list leaves a row named by its number alone.
    for (int i = 0; i < ControllerMap::actionSlotCount; ++i)
        actionRows.push_back (std::make_unique<ControllerRow> (map, theme, i, juce::String (i + 1) + "  " + actionNames[i],
                                                               onRowChange));
    for (int i = 0; i < ControllerMap::knobCount; ++i)
        knobRows.push_back (std::make_unique<ControllerRow> (map, theme, ControllerMap::firstKnobSlot + i,
                                                             "K" + juce::String (i + 1) + "  " + knobNames[i], onRowChange));
    // The strum row goes after the action slots. It shares the Actions tab and takes the next row
    // position.
    if (map.hasStrumSlot())
        actionRows.push_back (std::make_unique<ControllerRow> (map, theme, ControllerMap::strumPlateSlot, "Strum plate",
                                                               onRowChange));
    for (auto* rows : { &actionRows, &knobRows })
        for (auto& row : *rows)
            addAndMakeVisible (*row);

    // setSize lays out the rows before showTab hides the other list. makeKeyboardReachable comes
    // last because it only reaches the children that exist when it runs.
    setSize (width, height);
    showTab (actionsTab);
    refresh();
    makeKeyboardReachable (*this);
    // The timer calls refresh at 12 Hz, so map changes that no panel button made still show up,
    // about every 83 ms.
    startTimerHz (refreshHz);
}

// close is guarded by closing, so the destructor does nothing more after an earlier close.
ControllerPanel::~ControllerPanel() { close(); }

void ControllerPanel::close()
{
    if (closing)
        return;

    closing = true;
    // The timer stops before anything else, so no refresh reaches the map once closing has begun.
    // Destroying the chooser drops any dialog still open.
    stopTimer();
    chooser.reset();
    // A learn never outlives the panel that started it.
    if (map.learningSlot() >= 0)
        map.cancelLearn();
}

void ControllerPanel::timerCallback() { refresh(); }

//==============================================================================
void ControllerPanel::showTab (int newTab)
{
    // The Help tab hides both lists, and paint draws the help text in the space they leave free.
    tab = newTab;
    actionsButton.setToggleState (tab == actionsTab, juce::dontSendNotification);
    knobsButton.setToggleState (tab == knobsTab, juce::dontSendNotification);
    helpButton.setToggleState (tab == helpTab, juce::dontSendNotification);
    for (auto& row : actionRows)
        row->setVisible (tab == actionsTab);
    for (auto& row : knobRows)
        row->setVisible (tab == knobsTab);
    repaint();
}

void ControllerPanel::refresh()
{
    // Row callbacks can still call refresh after close, and this guard keeps them away from the
    // map.
    if (closing)
        return;

    // The menu is only rebuilt when the displayed name changes, or on the first call when it is
    // still empty. Otherwise each timer tick would clear and refill it.
    if (const auto name = map.profileDisplayName(); name != shownProfileName || profileMenu.getNumItems() == 0)
        rebuildProfileMenu (name);

    for (auto* rows : { &actionRows, &knobRows })
        for (auto& row : *rows)
            row->refresh();

    // Cancel is shown only while a learn is running. paint reads this through isCancelShown to
    // decide how wide the status line may be.
    cancelButton.setVisible (map.learningSlot() >= 0);
    repaint();
}

void ControllerPanel::rebuildProfileMenu (const juce::String& displayName)
{
    // The item follows the name shown, so a file called "Generic keyboard" selects the first item.
    shownProfileName = displayName;
    // dontSendNotification here and in setSelectedId keeps a rebuild from firing onChange, which
    // would otherwise call profileChosen and reselect the profile.
    profileMenu.clear (juce::dontSendNotification);
    profileMenu.addItem (genericName, genericItem);
    profileMenu.addItem (akaiName, akaiItem);

    if (displayName == genericName)
        profileMenu.setSelectedId (genericItem, juce::dontSendNotification);
    else if (displayName == akaiName)
        profileMenu.setSelectedId (akaiItem, juce::dontSendNotification);
    else
    {
        // A profile with an empty name is listed as "Custom profile", so the third item never
        // shows a blank.
        profileMenu.addItem (displayName.isEmpty() ? "Custom profile" : displayName, customItem);
        profileMenu.setSelectedId (customItem, juce::dontSendNotification);
    }
}

//==============================================================================
void ControllerPanel::profileChosen()
{
    message.clear();
    map.cancelLearn();
    // Choosing the custom item calls neither select function, so it only clears the message and
    // ends any learn.
    if (const int id = profileMenu.getSelectedId(); id == genericItem)
        map.selectGeneric();
    else if (id == akaiItem)
        map.selectAkai();
    refresh();
}

void ControllerPanel::makeDefaultClicked()
{
    const auto result = map.makeDefault();
    // Only a repaint follows, which is enough to show the new status message.
    message = result.wasOk() ? "Default saved. New instances will use this controller profile." : result.getErrorMessage();
    repaint();
}

void ControllerPanel::resetDefaultClicked()
{
    map.cancelLearn();
    const auto result = map.resetDefault();
    message = result.wasOk() ? "Default reset. New instances start with Generic keyboard." : result.getErrorMessage();
    refresh();
}

void ControllerPanel::cancelClicked()
{
    message.clear();
    map.cancelLearn();
    refresh();
}

void ControllerPanel::rowChanged()
{
    message.clear();
    refresh();
}

void ControllerPanel::chooseFile (bool save)
{
    if (map.learningSlot() >= 0)
        map.cancelLearn();
    message.clear();

    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Saving suggests a file in Documents named after the profile, so "Akai MPK mini IV" becomes
    // "Akai MPK mini IV.json". Loading starts in the folder itself.
    const auto start = save ? folder.getChildFile (juce::File::createLegalFileName (map.profileDisplayName()) + ".json")
                            : folder;
    // The arguments ask for the native dialog, with file packages not treated as folders, and this
    // panel as its parent. Assigning here destroys any chooser that is still open from before.
    chooser = std::make_unique<juce::FileChooser> (save ? "Save controller profile" : "Load controller profile", start,
                                                   "*.json", true, false, this);

    const int modes = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting
                           : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The chooser may finish after the panel has closed: hold it only weakly.
    launchChooser (*chooser, modes, [panel = juce::Component::SafePointer<ControllerPanel> (this), save] (const juce::File& file)
    {
        // closing is checked as well as the pointer, because close can run while the panel object
        // still exists.
        if (panel != nullptr && ! panel->closing)
            panel->fileChosen (save, file);
    });
    repaint();
}

void ControllerPanel::fileChosen (bool save, const juce::File& file)
{
    // An empty File is how the launcher reports that the user cancelled.
    if (file == juce::File())
        return; // cancelled

    // After a successful save the profile is loaded back from the file. If that load fails, its
    // error is shown even though the file was written.
    auto result = save ? map.saveProfile (file) : map.loadProfile (file);
    // A saved profile becomes the current one, named after its file.
    if (save && result.wasOk())
        result = map.loadProfile (file);

    // For example, loading "My keys.json" shows "Profile loaded: My keys".
    message = result.wasOk() ? juce::String (save ? "Profile saved: " : "Profile loaded: ") + file.getFileNameWithoutExtension()
                             : result.getErrorMessage();
    refresh();
}

//==============================================================================
void ControllerPanel::resized()
{
    profileMenu.setBounds (profileMenuBounds);
    saveButton.setBounds (saveBounds);
    loadButton.setBounds (loadBounds);
    makeDefaultButton.setBounds (makeDefaultBounds);
    resetDefaultButton.setBounds (resetDefaultBounds);
    actionsButton.setBounds (tabBounds[actionsTab]);
    knobsButton.setBounds (tabBounds[knobsTab]);
    helpButton.setBounds (tabBounds[helpTab]);
    cancelButton.setBounds (cancelBounds);

    // Both lists share the row positions: only one is visible at a time.
    for (auto* rows : { &actionRows, &knobRows })
        for (size_t i = 0; i < rows->size(); ++i)
            (*rows)[i]->setBounds (rowBounds ((int) i));
}

// The panel's message wins until profileChosen, cancelClicked, rowChanged or chooseFile clears it.
// After that the map's own status text shows again.
juce::String ControllerPanel::statusLine() const { return message.isNotEmpty() ? message : map.statusText(); }

void ControllerPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme.background);

    g.setColour (theme.text);
    g.setFont (font (23.0f, true));
    g.drawText ("Controller setup", 21, 14, 698, 31, juce::Justification::centredLeft, true);
    g.setColour (theme.mutedText);
    g.setFont (font (12.0f, false));
    g.drawText ("Ordinary keys work straight away. Learn extra controls below.", 22, 49, 696, 22,
                juce::Justification::centredLeft, true);

    if (tab == helpTab)
        paintHelp (g);
    else
        paintColumnHeaders (g);

    g.setColour (theme.outline);
    g.drawHorizontalLine (dividerY, 22.0f, 718.0f);

    // While a learn is running the status line is drawn in the accent colour. It fits into at most
    // two lines.
    const bool learning = map.learningSlot() >= 0;
    g.setColour (learning ? theme.accent : theme.text);
    g.setFont (font (11.5f, false));
    g.drawFittedText (statusLine(), 25, 492, isCancelShown() ? statusWidthWithCancel : statusWidth, 39,
                      juce::Justification::centredLeft, 2);
}

void ControllerPanel::paintColumnHeaders (juce::Graphics& g)
{
    g.setColour (theme.mutedText);
    g.setFont (font (9.0f, true));
    // Only the headings for the current tab are drawn. paint never calls this on the Help tab.
    for (const auto& header : headers)
        if (header.tab == tab)
            g.drawText (header.text, header.x, 170, header.width, 18, juce::Justification::centredLeft, true);
}

void ControllerPanel::paintHelp (juce::Graphics& g)
{
    // Each entry takes 60 pixels. The last of the five has its heading at 417 and its body ending
    // at 472, above the divider at 481.
    for (int i = 0; i < (int) std::size (help); ++i)
    {
        g.setColour (theme.text);
        g.setFont (font (12.5f, true));
        g.drawText (help[i].heading, 25, 177 + 60 * i, 690, 19, juce::Justification::centredLeft, true);
        g.setColour (theme.mutedText);
        g.setFont (font (11.5f, false));
        // Wrapped rather than squeezed: each body reads as two comfortable lines.
        g.drawFittedText (help[i].body, 25, 198 + 60 * i, 690, 34, juce::Justification::centredLeft, 2, 1.0f);
    }
}
} // namespace instruments::ui
