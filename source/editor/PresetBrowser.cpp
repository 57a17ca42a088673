// The window's preset area: both preset lists, stepping, the changed marker and the user preset actions.
#include "editor/PresetBrowser.h"

namespace starlyre::ui
{
namespace
{
// Runs the window's preset box: it fills the box with the processor's factory programs and then
// the user presets from the store, keeps the loaded preset selected and marked when changed, and
// turns menu picks into loads or into the save, rename, delete, import, export and folder actions.
// The box calls back through buildMenu, onAction and onChange, which the browser sets on
// construction and clears on destruction. Menu results arrive asynchronously through menuFinished.
// Item IDs 1 to the factory count are factory programs, IDs from firstUserPreset on are user
// presets, and IDs from savePreset up are actions. Results and errors are shown in a dialog laid
// over the window, one at a time.
void menuFinished (int result, PresetBox* box)
{
    // The box is bound to the callback as a component, so it arrives null when the box was deleted
    // while the menu was open; a result of 0 means the menu was dismissed.
    if (box == nullptr)
        return;

    box->hidePopup();
    // Action items go to onAction and leave the selection alone; a preset item is selected, which
    // fires onChange and so loads it, while picking the already selected item changes nothing and
    // does not reload.
    if (result >= PresetBrowser::savePreset)
    {
        if (box->onAction)
            box->onAction (result);
    }
    else if (result != 0)
    {
        box->setSelectedId (result);
    }
}

juce::String quoted (const juce::String& name) { return juce::String::fromUTF8 ("\xe2\x80\x9c") + name + juce::String::fromUTF8 ("\xe2\x80\x9d"); }
} // namespace

void PresetBox::showPopup()
{
    // The menu is built fresh each time it opens, through buildMenu when set, so it reflects the
    // folder at that moment; then each item with an ID is ticked only if it is the selected one,
    // and headings and separators, with ID 0, are skipped.
    auto menu = buildMenu ? buildMenu() : *getRootMenu();
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (auto& item = items.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == getSelectedId();

    menu.setLookAndFeel (&getLookAndFeel());
    // Item height follows the box height, clamped to 12..24 pixels: a 30-pixel box gives 24-pixel
    // items, and a 10-pixel box gives 12.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withItemThatMustBeVisible (getSelectedId())
                            .withInitiallySelectedItem (getSelectedId())
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (1)
                            .withStandardItemHeight (juce::jlimit (12, 24, getHeight())),
                        juce::ModalCallbackFunction::forComponent (menuFinished, this));
}

//==============================================================================
PresetBrowser::PresetBrowser (StarlyreProcessor& p, PresetBox& b, juce::Component& w) : processor (p), box (b), window (w)
{
    box.buildMenu = [this] { return menu(); };
    box.onAction = [this] (int itemId) { act (itemId); };
    box.onChange = [this] { choose(); };
    refresh();
}

PresetBrowser::~PresetBrowser()
{
    // Cleared so that the box, if it outlives the browser, cannot call into a destroyed one
    // through the lambdas set in the constructor, which capture this.
    box.buildMenu = nullptr;
    box.onAction = nullptr;
    box.onChange = nullptr;
}

void PresetBrowser::refresh()
{
    // The folder is re-read on each refresh, so a preset added or removed outside the window shows
    // up here.
    userPresets = processor.presetStore.list();
    box.clear (juce::dontSendNotification);
    // Factory items start at ID 1 because a combo box uses 0 for no selection.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        box.addItem (processor.getProgramName (i), i + 1);

    if (! userPresets.empty())
    {
        box.addSeparator();
        box.addSectionHeading (userHeading);
        for (size_t i = 0; i < userPresets.size(); ++i)
            box.addItem (userPresets[i].name, firstUserPreset + (int) i);
    }
    show();
}

juce::String PresetBrowser::shownName() const
{
    return processor.loadedPresetName() + (processor.presetChanged() ? changedMarker : "");
}

/** The loaded preset's place in both lists, or -1 for a user preset that is not in the folder. */
int PresetBrowser::position() const
{
    if (! processor.userPresetLoaded())
        return processor.getCurrentProgram();

    const auto name = processor.loadedPresetName();
    // Matched by name, ignoring case; a user preset renamed or deleted since it was loaded has no
    // match and gives -1.
    for (size_t i = 0; i < userPresets.size(); ++i)
        if (userPresets[i].name.equalsIgnoreCase (name))
            return processor.getNumPrograms() + (int) i;
    return -1;
}

void PresetBrowser::show()
{
    // Only the loaded preset's item carries the marker, so the menu shows which one changed.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        box.changeItemText (i + 1, processor.getProgramName (i));
    for (size_t i = 0; i < userPresets.size(); ++i)
        box.changeItemText (firstUserPreset + (int) i, userPresets[i].name);

    // With no place, as for a user preset no longer in the folder, the box shows the name as free
    // text with no item selected.
    const int place = position();
    const int factoryCount = processor.getNumPrograms();
    if (place < 0)
    {
        box.setText (shownName(), juce::dontSendNotification);
        return;
    }

    // Example: with 4 factory presets, place 2 is item 3, and place 5 is the second user preset,
    // item firstUserPreset + 1.
    const int itemId = place < factoryCount ? place + 1 : firstUserPreset + place - factoryCount;
    box.changeItemText (itemId, shownName());
    // Selecting without notification keeps onChange from reloading the preset the processor
    // already has.
    box.setSelectedId (itemId, juce::dontSendNotification);
}

void PresetBrowser::poll()
{
    // The box is redrawn only when the name or its changed marker differs from what it shows, so
    // repeated calls cost little while nothing changes.
    if (box.getText() != shownName())
        show();
}

void PresetBrowser::choose()
{
    const int itemId = box.getSelectedId();
    // IDs outside both ranges load nothing; the box is still redrawn from the processor's state.
    if (itemId >= 1 && itemId <= processor.getNumPrograms())
        processor.loadPreset (itemId - 1);
    else if (const int user = itemId - firstUserPreset; user >= 0 && user < (int) userPresets.size())
        loadUser (userPresets[(size_t) user]);
    show();
}

void PresetBrowser::loadUser (presets::PresetStore::Entry entry)
{
    presets::UserPreset preset;
    // On a failed read the list is re-read before the message, so the box matches the folder as it
    // now is; the processor keeps its current sound.
    if (const auto read = presets::readFile (entry.file, preset); read.failed())
    {
        refresh();
        tell ("Could not load " + quoted (entry.name), read.getErrorMessage());
        return;
    }
    processor.loadUserPreset (preset);
}

void PresetBrowser::step (int direction)
{
    // Re-read first, so stepping uses the folder's current contents rather than the list from the
    // last refresh.
    userPresets = processor.presetStore.list();
    const int factoryCount = processor.getNumPrograms();
    const int count = factoryCount + (int) userPresets.size();
    if (count >= 1)
    {
        // A user preset that left the folder steps on from the factory preset before it.
        const int place = position() < 0 ? processor.getCurrentProgram() : position();
        // Taking direction modulo count keeps the sum nonnegative, so stepping wraps both ways:
        // with count 5, place 0 and direction -1, (5 + 0 + -1) % 5 = 4, the last preset.
        const int next = (count + place + direction % count) % count;
        if (next < factoryCount)
            processor.loadPreset (next);
        else
            loadUser (userPresets[(size_t) (next - factoryCount)]);
    }
    // Refreshed even when nothing was loaded, so the box matches the re-read list.
    refresh();
}

juce::PopupMenu PresetBrowser::menu()
{
    // Refreshed first, so position() below and the copied root menu both use the current user
    // list.
    refresh();
    auto items = *box.getRootMenu();
    // Rename and delete are enabled only for a user preset still in the folder: a factory
    // program's place is below the factory count, and a missing preset's is -1.
    const bool ownPreset = position() >= processor.getNumPrograms();
    items.addSeparator();
    items.addItem (savePreset, "Save preset...");
    items.addItem (renamePreset, "Rename preset...", ownPreset);
    items.addItem (deletePreset, "Delete preset...", ownPreset);
    items.addSeparator();
    items.addItem (importPresets, "Import...");
    items.addItem (exportPreset, "Export...");
    items.addItem (showFolder, "Show presets folder");
    return items;
}

void PresetBrowser::act (int itemId)
{
    switch (itemId)
    {
        case savePreset: askToSave(); break;
        case renamePreset: askToRename(); break;
        case deletePreset: askToDelete(); break;
        case showFolder: revealFolder(); break;
        case importPresets:
            // When chooseImports is set, it supplies the files directly and no file chooser opens;
            // chooseExport below works the same way.
            if (chooseImports)
                return import (chooseImports());
            // The chooser is kept in a member because launchAsync returns at once and the chooser
            // must live until its callback runs; a new one replaces the old.
            chooser = std::make_unique<juce::FileChooser> ("Import presets", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                           juce::String ("*") + presets::fileExtension);
            chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::canSelectMultipleItems,
                                  [this] (const juce::FileChooser& c) { import (c.getResults()); });
            break;
        case exportPreset:
            if (chooseExport)
                return exportTo (chooseExport());
            // The suggested file name is the loaded preset's name passed through safeFileStem, in
            // the user's documents folder.
            chooser = std::make_unique<juce::FileChooser> (
                "Export preset",
                juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                    .getChildFile (presets::PresetStore::safeFileStem (processor.loadedPresetName()) + presets::fileExtension),
                juce::String ("*") + presets::fileExtension);
            chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting,
                                  [this] (const juce::FileChooser& c) { exportTo (c.getResult()); });
            break;
        default: break;
    }
}

void PresetBrowser::askToSave()
{
    // The name field is prefilled only when a user preset is loaded; over a factory program it
    // starts empty.
    const auto current = processor.userPresetLoaded() ? processor.loadedPresetName() : juce::String();
    ask ({ "Save preset", "Save the current sound and accompaniment as a preset of your own.", "Save", "Cancel", true, current },
         [this] (const juce::String& typed)
         {
             const auto name = typed.trim();
             // The name is trimmed before checking, so surrounding spaces never reach the store.
             if (const auto named = presets::checkName (name); named.failed())
                 return tell ("Could not save the preset", named.getErrorMessage());

             // An existing preset of that name needs a second confirmation; the replace question
             // quotes the name as the store holds it.
             const auto existing = processor.presetStore.find (name);
             if (! existing.has_value())
                 return save (name);

             ask ({ "Replace preset?", "There is already a preset named " + quoted (existing->name) + ". Replace it with the current sound?",
                    "Replace", "Cancel", false, {} },
                  [this, name] (const juce::String&) { save (name); });
         });
}

void PresetBrowser::save (const juce::String& name)
{
    if (const auto saved = processor.presetStore.save (processor.currentSound (name)); saved.failed())
        return tell ("Could not save the preset", saved.getErrorMessage());
    // The processor is told only after the file is written, then the list is re-read so the new
    // preset appears.
    processor.presetSaved (name);
    refresh();
}

void PresetBrowser::askToRename()
{
    // Below zero means a factory program or a user preset no longer in the folder; neither can be
    // renamed.
    const int place = position() - processor.getNumPrograms();
    if (place < 0)
        return;

    // The entry is copied into the callback because a refresh can replace userPresets before the
    // dialog is confirmed.
    const auto entry = userPresets[(size_t) place];
    ask ({ "Rename preset", "Choose a new name for " + quoted (entry.name) + ".", "Rename", "Cancel", true, entry.name },
         [this, entry] (const juce::String& typed)
         {
             const auto name = typed.trim();
             if (const auto renamed = processor.presetStore.rename (entry, name); renamed.failed())
             {
                 // Re-read on failure too, since the folder may no longer match the list.
                 refresh();
                 return tell ("Could not rename the preset", renamed.getErrorMessage());
             }
             processor.presetRenamed (entry.name, name);
             refresh();
         });
}

void PresetBrowser::askToDelete()
{
    const int place = position() - processor.getNumPrograms();
    if (place < 0)
        return;

    const auto entry = userPresets[(size_t) place];
    ask ({ "Delete preset?", "Delete " + quoted (entry.name) + " from your presets folder? This cannot be undone.", "Delete", "Cancel", false, {} },
         [this, entry] (const juce::String&)
         {
             const auto removed = processor.presetStore.remove (entry);
             // Re-read whether or not removal succeeded, so the box matches the folder either way.
             refresh();
             if (removed.failed())
                 tell ("Could not delete the preset", removed.getErrorMessage());
         });
}

void PresetBrowser::import (const juce::Array<juce::File>& files)
{
    // An empty list, as from a cancelled chooser, does nothing and shows no message.
    if (files.isEmpty())
        return;

    juce::StringArray imported, problems;
    for (const auto& file : files)
    {
        juce::String name;
        // Each file is imported on its own, so one bad file does not stop the rest; its error
        // joins the report.
        if (const auto result = processor.presetStore.import (file, name); result.wasOk())
            imported.add (quoted (name));
        else
            problems.add (result.getErrorMessage());
    }
    refresh();

    juce::String report;
    if (! imported.isEmpty())
        report << "Imported " << imported.joinIntoString (", ") << ".";
    if (! problems.isEmpty())
        report << (report.isEmpty() ? "" : "\n") << problems.joinIntoString ("\n");
    // Example: two good files and one bad one give "Imported" with both names quoted, then the bad
    // file's error on a new line, under the partial-failure title.
    tell (problems.isEmpty() ? "Presets imported" : "Some files were not imported", report);
}

void PresetBrowser::exportTo (const juce::File& chosen)
{
    // A default-constructed file is what a cancelled chooser returns.
    if (chosen == juce::File())
        return;

    const auto file = chosen.hasFileExtension (presets::fileExtension) ? chosen : chosen.withFileExtension (presets::fileExtension);
    auto name = processor.loadedPresetName();
    // When the loaded name fails checkName, the file's stem, cut to maxNameLength and trimmed,
    // names the exported preset; the loaded preset keeps its own name.
    if (presets::checkName (name).failed())
        name = file.getFileNameWithoutExtension().substring (0, presets::maxNameLength).trim();

    if (const auto written = presets::writeFile (file, processor.currentSound (name)); written.failed())
        return tell ("Could not export the preset", written.getErrorMessage());
    tell ("Preset exported", "The current sound is saved as " + quoted (name) + " in " + file.getFullPathName() + ".");
}

void PresetBrowser::revealFolder()
{
    const auto folder = processor.presetStore.location();
    // createDirectory also succeeds when the folder already exists, so this fails only when the
    // folder cannot be made.
    if (! folder.createDirectory().wasOk())
        return tell ("Could not open the presets folder", "The folder " + folder.getFullPathName() + " cannot be created.");
    // If the system cannot open the folder, the message gives its path instead.
    if (! folder.startAsProcess())
        tell ("Could not open the presets folder", "Your presets are in " + folder.getFullPathName() + ".");
}

void PresetBrowser::tell (const juce::String& title, const juce::String& text)
{
    // A message is a dialog with only an OK button and no callback.
    ask ({ title, text, "OK", {}, false, {} }, nullptr);
}

void PresetBrowser::ask (const PresetDialog::Content& content, std::function<void (const juce::String& name)> onConfirm)
{
    // A new dialog replaces, and so destroys, any that is still open, so at most one is shown.
    openDialog = std::make_unique<PresetDialog> (content,
                                                 [this, onConfirm] (bool confirmed, const juce::String& name)
                                                 {
                                                     // Kept until the end of this call: the dialog's own
                                                     // button or key handler is still on the stack.
                                                     auto finished = std::move (openDialog);
                                                     // Because openDialog is emptied before onConfirm
                                                     // runs, a callback that opens another dialog, as the
                                                     // replace question does, installs it without
                                                     // destroying the one still running.
                                                     finished->setVisible (false);
                                                     if (confirmed && onConfirm)
                                                         onConfirm (name);
                                                 });
    // The dialog covers the whole window, laid over the other widgets.
    openDialog->setBounds (window.getLocalBounds());
    window.addAndMakeVisible (*openDialog);
}
} // namespace starlyre::ui
