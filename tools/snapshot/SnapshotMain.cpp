// starlyre-snapshot OUT-FOLDER: the window at 1x and 1.5x, mid-performance, as PNG files.
#include "editor/EditorImpl.h"
#include "processor/PluginProcessor.h"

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

bool save (StarlyreEditor& editor, const juce::File& file)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: starlyre-snapshot OUT-FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    StarlyreProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    perform (processor);

    StarlyreEditor editor (processor);
    editor.timerCallback();

    bool ok = true;
    for (const auto& [scale, name] : { std::pair { 1.0f, "editor-1x.png" }, std::pair { 1.5f, "editor-1.5x.png" } })
    {
        editor.setSize (juce::roundToInt (1120 * scale), juce::roundToInt (780 * scale));
        const auto file = folder.getChildFile (name);
        const bool written = save (editor, file);
        ok = ok && written;
        std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
    }
    return ok ? 0 : 1;
}
