/*
 * Turns the command-line arguments into RenderOptions in a single pass. Help flags only set a
 * flag. A dashed argument is looked up in a table of options that each take a value, given inline
 * after "=" or as the next argument, and that option's reader checks the text and fills one field.
 * Any other argument is the MIDI file. The first bad argument stops parsing with a one-line error,
 * and file arguments are resolved against the working directory as they are read.
 */
#include "RenderOptions.h"

#include "processor/Parameters.h"

#include <cmath>

namespace starlyre::render
{
namespace
{
    juce::Result fail (const juce::String& message) { return juce::Result::fail (message); }

    // Accepts only finite whole numbers of magnitude up to a billion, so the cast to int cannot
    // overflow; 48000 passes, but 48000.5 and 1e12 do not.
    std::optional<int> parseWholeNumber (const juce::String& text)
    {
        const auto number = starlyre::parameters::finiteNumber (text);
        if (! number || *number != std::floor (*number) || std::abs (*number) > 1.0e9)
            return std::nullopt;
        return (int) *number;
    }

    juce::Result readSampleRate (const juce::String& text, RenderOptions& options)
    {
        const auto rate = parseWholeNumber (text);
        // A rate that is not whole, such as 44100.5, and a rate out of range get the same message.
        if (! rate || *rate < lowestSampleRate || *rate > highestSampleRate)
            return fail ("--sample-rate " + text + ": unsupported sample rate; use whole hertz from "
                         + juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate));
        options.sampleRate = *rate;
        return juce::Result::ok();
    }

    juce::Result readBlockSize (const juce::String& text, RenderOptions& options)
    {
        const auto size = parseWholeNumber (text);
        if (! size || *size < 1 || *size > largestBlockSize)
            return fail ("--block-size " + text + ": unsupported block size; use 1 to "
                         + juce::String (largestBlockSize) + " samples");
        options.blockSize = *size;
        return juce::Result::ok();
    }

    juce::Result readTail (const juce::String& text, RenderOptions& options)
    {
        const auto seconds = starlyre::parameters::finiteNumber (text);
        // Unlike the sample rate and block size, the tail may be fractional, for example 2.5
        // seconds.
        if (! seconds || *seconds < 0.0 || *seconds > longestTailSeconds)
            return fail ("--tail " + text + ": the tail is 0 to " + juce::String ((int) longestTailSeconds) + " seconds");
        options.tailSeconds = *seconds;
        return juce::Result::ok();
    }

    juce::Result readFormat (const juce::String& text, RenderOptions& options)
    {
        // Only the exact strings "24" and "float" are accepted.
        if (text == "24")
            options.format = SampleFormat::pcm24;
        else if (text == "float")
            options.format = SampleFormat::float32;
        else
            return fail ("--format " + text + ": the format is 24 (24-bit integer) or float (32-bit float)");
        return juce::Result::ok();
    }

    juce::Result readParameter (const juce::String& text, RenderOptions& options)
    {
        const int equals = text.indexOfChar ('=');
        // An index of 0 means an empty id and -1 means there is no equals sign, so both are
        // refused; everything after the first equals sign, including further equals signs, is the
        // value.
        if (equals <= 0)
            return fail ("--param " + text + ": write a parameter as ID=VALUE, for example tone=0.6");
        // The id and value are trimmed but not checked here; applying the setting to the processor
        // reports an unknown id or a bad value.
        options.parameters.push_back ({ text.substring (0, equals).trim(), text.substring (equals + 1).trim() });
        return juce::Result::ok();
    }

    juce::File fileFromArgument (const juce::String& text)
    {
        // getChildFile keeps an absolute path as given and resolves a relative one against the
        // working directory at the time of parsing.
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }

    /** A number names a factory preset; anything else is a preset file. */
    juce::Result readPreset (const juce::String& text, RenderOptions& options)
    {
        // A whole number becomes a factory preset and clears any preset file, and anything else
        // becomes a file path and clears the number, so the last --preset wins. The number's range
        // is checked only when the preset is selected.
        options.preset = parseWholeNumber (text);
        options.presetFile = options.preset ? juce::File() : fileFromArgument (text);
        return juce::Result::ok();
    }

    juce::Result readSavePreset (const juce::String& text, RenderOptions& options)
    {
        options.savePreset = fileFromArgument (text);
        return juce::Result::ok();
    }

    using Reader = juce::Result (*) (const juce::String&, RenderOptions&);

    // Pairs an option's spelling with the reader that parses its value.
    struct OptionWithValue
    {
        const char* name;
        Reader read;
    };

    juce::Result readState (const juce::String& text, RenderOptions& options)
    {
        options.stateFile = fileFromArgument (text);
        return juce::Result::ok();
    }

    juce::Result readOutput (const juce::String& text, RenderOptions& options)
    {
        options.output = fileFromArgument (text);
        return juce::Result::ok();
    }

    juce::Result readMidiOut (const juce::String& text, RenderOptions& options)
    {
        options.midiOut = fileFromArgument (text);
        return juce::Result::ok();
    }

    // -o and --output share one reader. An option given twice overwrites its field, except
    // --param, which appends each setting.
    const OptionWithValue optionsWithValues[] {
        { "--preset", readPreset },     { "--state", readState },   { "--param", readParameter },
        { "--sample-rate", readSampleRate }, { "--block-size", readBlockSize }, { "--tail", readTail },
        { "--format", readFormat },     { "-o", readOutput },       { "--output", readOutput },
        { "--midi-out", readMidiOut },  { "--save-preset", readSavePreset },
    };
} // namespace

juce::Result parseOptions (const juce::StringArray& arguments, RenderOptions& options)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Help is only noted and parsing goes on, so errors later on the line are still reported.
        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
            continue;
        }

        // A lone dash is not an option; it falls through and is taken as the MIDI file name.
        if (argument.startsWith ("-") && argument != "-")
        {
            // Only the part before any equals sign names the option, so --tail=5 is looked up as
            // --tail.
            const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
            const OptionWithValue* option = nullptr;
            for (const auto& candidate : optionsWithValues)
                if (name == candidate.name)
                    option = &candidate;

            if (option == nullptr)
                return fail ("unknown option " + name + " (see --help)");

            juce::String value;
            // With an equals sign the value is inline, even when empty (--tail= hands an empty
            // string to the reader). Otherwise the next argument is taken even if it starts with a
            // dash, and i moves past it so it is not parsed again. With no argument left, the
            // option fails.
            if (argument.containsChar ('='))
                value = argument.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return fail (name + " needs a value (see --help)");

            if (const auto result = option->read (value, options); result.failed())
                return result;
            continue;
        }

        // A default-constructed File means no MIDI file has been given yet, so a second positional
        // argument is refused.
        if (options.midiFile != juce::File())
            return fail ("more than one MIDI file given: " + options.midiFile.getFileName() + " and " + argument);
        options.midiFile = fileFromArgument (argument);
    }

    return juce::Result::ok();
}

// For example, with music/song.mid given, the default is song.wav in the current folder, not
// beside the MIDI file.
juce::File defaultOutput (const RenderOptions& options)
{
    const auto folder = juce::File::getCurrentWorkingDirectory();
    if (options.midiFile == juce::File())
        return folder.getChildFile ("starlyre-demo.wav");
    return folder.getChildFile (options.midiFile.getFileNameWithoutExtension() + ".wav");
}

// The ranges in the help come from the same constants the readers check, so the text matches what
// is enforced; the parameter table is appended last.
juce::String helpText (const juce::String& parameterTable)
{
    return juce::String (
               "Usage: starlyre-render [options] [MIDI-FILE]\n"
               "\n"
               "Plays a Standard MIDI File (type 0 or 1) through the Starlyre instrument and writes a\n"
               "stereo WAV. Keys choose chords; the file's tempo map drives a playing transport, so the\n"
               "rhythm machine follows the file's tempo (with \"Follow host tempo\" on, the default).\n"
               "Without a MIDI file it plays a built-in demo of about 20 seconds.\n"
               "\n"
               "Options:\n"
               "  --preset N|FILE     start from factory preset N (1 to 6) or from a preset file\n"
               "  --state FILE        start from a saved state: the file the standalone's \"Save current\n"
               "                      state\" writes, or the same XML as text\n"
               "  --param ID=VALUE    set a parameter (repeatable); applied after --state and --preset.\n"
               "                      Choices take an index or a name, switches 0/1 or off/on\n"
               "  --save-preset FILE  write the starting point (after --state, --preset and --param) as a\n"
               "                      preset file named after FILE, and render nothing\n"
               "  --sample-rate HZ    sample rate, ")
           + juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate) + " (default 48000)\n"
           + "  --block-size N      samples per processing block, 1 to " + juce::String (largestBlockSize)
           + " (default 512)\n"
             "  --tail SECONDS      time rendered after the last MIDI event, 0 to "
           + juce::String ((int) longestTailSeconds) + " (default " + juce::String (defaultTailSeconds, 1) + ")\n"
           + "  --format 24|float   24-bit integer (default) or 32-bit float samples\n"
             "  -o, --output FILE   the WAV to write (default: the MIDI file's name with .wav in the\n"
             "                      current folder, or starlyre-demo.wav). It is written beside the\n"
             "                      target and moved into place only when complete.\n"
             "  --midi-out FILE     also write the notes the instrument plays (MIDI out switched on) as\n"
             "                      a type-1 Standard MIDI File on the song's tempo map: a tempo track,\n"
             "                      then harp (channel 1), chord pad (2), bass (3) and rhythm (10) tracks.\n"
             "                      It is written like the WAV, and the sound does not change.\n"
             "  -h, --help          this text\n"
             "  --version           the instrument's version\n"
             "\n"
             "A progress bar shows on a terminal; a summary (length, peak, RMS, speed) ends the run.\n"
             "An error is one line on stderr and exit status 1; it leaves no output file behind, and an\n"
             "existing file of that name untouched.\n"
             "\n"
             "Parameters:\n"
           + parameterTable;
}
} // namespace starlyre::render
