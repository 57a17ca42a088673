// starlyre-snapshot [--reference PICTURE] OUT-FOLDER: the window at 1x and 1.5x, mid-performance, with the
// computer keyboard's key hints, and the controller setup, as PNG files (docs/guide.md shows them); with a
// reference, the 1x picture must match it pixel for pixel.
#include "editor/EditorImpl.h"
#include "processor/PluginProcessor.h"
#include "instruments/ui/ControllerPanel.h"
#include "PictureCheck.h"

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void render (StarlyreProcessor& processor, int blocks, const juce::MidiBuffer& incoming = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blocks; ++i)
    {
        juce::MidiBuffer midi (i == 0 ? incoming : juce::MidiBuffer());
        processor.processBlock (buffer, midi);
    }
}

/** A chord chosen, the rhythm running and a string just plucked, as a player would leave it. */
void perform (StarlyreProcessor& processor)
{
    processor.set ("rhythmOn", 1.0f, false);
    processor.requestChord (7, 0, true);
    render (processor, 20);
    processor.requestStrum (6, 0.9f);
    render (processor, 2);
}

bool save (juce::Component& component, const juce::File& file, juce::Rectangle<int> area = {})
{
    const auto image = component.createComponentSnapshot (area.isEmpty() ? component.getLocalBounds() : area);
    file.deleteFile();
    juce::FileOutputStream out (file);
    const bool written = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
    return written;
}

/** The controller setup as the MIDI button opens it: a learn waiting while a pad's note clashes
    with the keyboard, a knob on a relative encoder, the help page, and the waiting row learned from
    a pad's note as it arrives. */
bool saveControllerSetup (StarlyreEditor& editor, StarlyreProcessor& processor, const juce::File& folder)
{
    using Binding = instruments::ControllerMap::Binding;
    auto& map = processor.controllerMap;
    auto& ui = editor.getImpl();
    map.setBinding (0, Binding { 1, 10, 36, 0, true });
    map.setBinding (9, Binding { 2, 1, 21, 2, false });
    map.setBinding (16, Binding { 2, 1, 1, 0, true });

    ui.midiButton.onClick();
    auto* panel = ui.openPanels.back().getComponent();
    if (panel == nullptr)
        return false;
    map.beginLearn (1);
    panel->refresh();

    bool ok = save (editor, folder.getChildFile ("editor-controller-setup.png"));
    ok = save (*panel, folder.getChildFile ("controller-actions.png")) && ok;
    panel->showTab (instruments::ui::ControllerPanel::knobsTab);
    ok = save (*panel, folder.getChildFile ("controller-knobs.png")) && ok;
    panel->showTab (instruments::ui::ControllerPanel::helpTab);
    ok = save (*panel, folder.getChildFile ("controller-help.png")) && ok;

    juce::MidiBuffer pad;
    pad.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 100), 0);
    render (processor, 1, pad);
    panel->showTab (instruments::ui::ControllerPanel::actionsTab);
    panel->refresh();
    ok = save (*panel, folder.getChildFile ("controller-learned.png")) && ok;
    panel->close();
    return ok;
}
/** Each part of the 1x window on its own, with a margin of the panel around it, for the guide. */
bool saveParts (StarlyreEditor& editor, const juce::File& folder)
{
    namespace layout = starlyre::ui::layout;
    constexpr int margin = 8;
    bool ok = true;
    for (const auto& [area, name] : { std::pair { layout::chordCard, "part-chords.png" },
                                      std::pair { layout::soundCard, "part-sound.png" },
                                      std::pair { layout::rhythmCard, "part-rhythm.png" },
                                      std::pair { layout::strumPlate, "part-strum-plate.png" },
                                      std::pair { layout::performanceStrip, "part-bottom-bar.png" } })
        ok = save (editor, folder.getChildFile (name), area.expanded (margin)) && ok;
    return ok;
}

/** The window playing from the computer keyboard: each chord button shows its key. */
bool saveKeyboardHints (StarlyreEditor& editor, const juce::File& folder)
{
    auto& ui = editor.getImpl();
    ui.setPlayingFromKeyboard (true);
    const bool ok = save (editor, folder.getChildFile ("editor-keyboard.png"));
    ui.setPlayingFromKeyboard (false);
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    const bool checking = argc == 4 && juce::String (argv[1]) == "--reference";
    if (argc != 2 && ! checking)
    {
        std::cerr << "usage: starlyre-snapshot [--reference PICTURE] OUT-FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const auto here = juce::File::getCurrentWorkingDirectory();
    const juce::File folder = here.getChildFile (argv[argc - 1]);
    folder.createDirectory();

    StarlyreProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    perform (processor);

    StarlyreEditor editor (processor);
    editor.timerCallback();

    bool ok = true;
    for (const auto& [scale, name] : { std::pair { 1.5f, "editor-1.5x.png" }, std::pair { 1.0f, "editor-1x.png" } })
    {
        editor.setSize (juce::roundToInt ((float) starlyre::ui::layout::designWidth * scale), juce::roundToInt ((float) starlyre::ui::layout::designHeight * scale));
        ok = save (editor, folder.getChildFile (name)) && ok;
    }
    ok = saveParts (editor, folder) && ok;
    ok = saveKeyboardHints (editor, folder) && ok;
    ok = saveControllerSetup (editor, processor, folder) && ok;
    if (checking)
        ok = matchesReference (folder.getChildFile ("editor-1x.png"), here.getChildFile (argv[2])) && ok;
    return ok ? 0 : 1;
}
