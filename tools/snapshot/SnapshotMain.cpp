// starlyre-snapshot [--reference PICTURE] OUT-FOLDER: the window at 1x and 1.5x, mid-performance, and the controller
// setup, as PNG files; with a reference, the 1x picture must match it pixel for pixel.
#include "editor/EditorImpl.h"
#include "processor/PluginProcessor.h"
#include "instruments/ui/ControllerPanel.h"
#include "PictureCheck.h"

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void render (StarlyreProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
        processor.processBlock (buffer, midi);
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

bool save (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    file.deleteFile();
    juce::FileOutputStream out (file);
    const bool written = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
    return written;
}

/** The controller setup as the MIDI button opens it: a learn waiting while a pad's note clashes
    with the keyboard, a knob on a relative encoder, and the help page. */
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
    panel->close();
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
    ok = saveControllerSetup (editor, processor, folder) && ok;
    if (checking)
        ok = matchesReference (folder.getChildFile ("editor-1x.png"), here.getChildFile (argv[2])) && ok;
    return ok ? 0 : 1;
}
