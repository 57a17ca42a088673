// starlyre-render: plays a MIDI file (or the built-in demo) through the instrument into a WAV.
#include "DemoPerformance.h"
#include "MidiFileOutput.h"
#include "OutputTarget.h"
#include "OfflineRenderer.h"
#include "PresetFileOptions.h"
#include "RenderOptions.h"
#include "RenderOutputs.h"
#include "RenderReport.h"
#include "StartingPoint.h"
#include "WavFileOutput.h"
#include "processor/Version.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
using namespace starlyre::render;

// Set by the signal handler and read between blocks by the render callback; being atomic, the
// store reaches the render loop.
std::atomic<bool> interrupted { false };

// Only stores the flag, so the render ends at the next block instead of in the middle of one.
extern "C" void stopRendering (int) { interrupted.store (true); }

// Returns exit status 1, so each caller can return it directly.
int failure (const juce::String& message)
{
    std::cerr << "starlyre-render: " << message << std::endl;
    return 1;
}

int run (const juce::StringArray& arguments)
{
    // Answered before any other option is read, so that it works whatever else the line says.
    if (arguments.contains ("--version"))
    {
        std::cout << "starlyre-render " << starlyre::version << std::endl;
        return 0;
    }

    RenderOptions options;
    if (const auto result = parseOptions (arguments, options); result.failed())
        return failure (result.getErrorMessage());

    // Made before the help check because the help's parameter table is read from it.
    StarlyreProcessor processor;
    if (options.showHelp)
    {
        std::cout << helpText (parameterTable (processor)) << std::flush;
        return 0;
    }

    // Saving a preset writes the preset file and exits without rendering.
    if (options.savePreset != juce::File())
    {
        // The starting point as given: the demo's own settings are not part of it.
        if (const auto result = applyStartingPoint (processor, options, nullptr); result.failed())
            return failure (result.getErrorMessage());
        if (const auto result = savePresetFile (processor, options.savePreset); result.failed())
            return failure (result.getErrorMessage());
        std::cout << "Wrote the preset " << options.savePreset.getFullPathName() << std::endl;
        return 0;
    }

    // With no MIDI file given, the built-in demo is played.
    const bool playDemo = options.midiFile == juce::File();
    Demo demo;
    Performance midiPerformance;
    if (playDemo)
        demo = demoPerformance();
    else if (const auto result = loadMidiFile (options.midiFile, midiPerformance); result.failed())
        return failure (result.getErrorMessage());
    // Both performances live until run returns, so the reference stays valid for the whole render.
    const auto& performance = playDemo ? demo.performance : midiPerformance;

    if (const auto result = applyStartingPoint (processor, options, playDemo ? &demo : nullptr); result.failed())
        return failure (result.getErrorMessage());

    const auto target = options.output != juce::File() ? options.output : defaultOutput (options);
    std::unique_ptr<WavFileOutput> output;
    if (const auto result = WavFileOutput::open (target, options.sampleRate, 2, options.format, output);
        result.failed())
        return failure (result.getErrorMessage());

    std::unique_ptr<MidiFileOutput> midiOutput;
    if (options.midiOut != juce::File())
    {
        // Refused because both outputs would be written to the same path.
        if (options.midiOut == target)
            return failure (cannotWrite (target, "it is the WAV's name too"));
        if (const auto result = MidiFileOutput::open (options.midiOut, midiOutput); result.failed())
            return failure (result.getErrorMessage());
        // Turned on only when a MIDI output file is asked for.
        processor.set ("midiOut", 1.0f, false);
    }

    RenderSettings settings;
    settings.sampleRate = options.sampleRate;
    settings.tailSeconds = options.tailSeconds;
    // The length in samples, used for the progress bar and the summary's duration.
    const auto total = renderLength (performance, settings);

    LevelMeter meter;
    // The bar is drawn only when standard error is a terminal.
    ProgressBar progress (total, isatty (STDERR_FILENO) != 0);
    auto writeResult = juce::Result::ok();
    auto blockSizes = BlockSizes::fixed (options.blockSize);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    // The block callback's return value decides whether the render goes on: a failed write or an
    // interruption stops it, and finished is then false.
    const bool finished = renderPerformance (
        processor, performance, settings, blockSizes,
        [&] (const ParameterChange& change) { writeParameter (processor, change); },
        [&] (const juce::AudioBuffer<float>& block, std::int64_t firstSample)
        {
            meter.add (block);
            writeResult = output->write (block);
            progress.show (firstSample + block.getNumSamples());
            return writeResult.wasOk() && ! interrupted.load();
        },
        [&] (const juce::MidiBuffer& sent, std::int64_t firstSample)
        {
            if (midiOutput != nullptr)
                midiOutput->add (sent, firstSample, options.sampleRate);
        });

    const double wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    progress.finish();

    // Checked before the interruption, because a failed write also stops the render and its
    // message says more.
    if (writeResult.failed())
        return failure (writeResult.getErrorMessage());
    if (! finished)
        return failure ("interrupted; nothing was written");
    // The outputs are committed only after a complete render, so a stopped run leaves earlier
    // files untouched.
    if (const auto result = commitOutputs (*output, midiOutput.get(), performance.tempo, total, options.sampleRate);
        result.failed())
        return failure (result.getErrorMessage());

    // 480000 samples at 48000 Hz report 10 seconds.
    std::cout << renderSummary (target, (double) total / options.sampleRate, meter, wallSeconds) << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI frameworkRuntime;
    // Catching these lets Ctrl-C stop the render through the callback, so run returns normally and
    // its objects are cleaned up.
    std::signal (SIGINT, stopRendering);
    std::signal (SIGTERM, stopRendering);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return run (arguments);
}
