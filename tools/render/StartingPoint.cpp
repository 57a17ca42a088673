/*
 * Sets up the processor's sound before a render and turns typed --param text into parameter
 * values. applyStartingPoint applies its sources in a fixed order: the saved state, then a preset
 * file or factory preset, then the demo's settings, then every --param. Each source may overwrite
 * what came before it. Choices match a name or an index, switches match on/off words or 0/1, and
 * other parameters need a number inside their plain range.
 */
#include "StartingPoint.h"

#include "instruments/SafeParsing.h"
#include "PresetFileOptions.h"
#include "processor/Parameters.h"

namespace starlyre::render
{
namespace
{
    juce::String rangeText (const juce::RangedAudioParameter& parameter)
    {
        // A choice of three items reads "0 to 2 or", followed by its own item names.
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
            return "0 to " + juce::String (choice->choices.size() - 1) + " or " + choice->choices.joinIntoString (", ");
        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
            return "0 or 1 (off or on)";

        const auto& range = parameter.getNormalisableRange();
        // Trailing zeros and then a bare point are trimmed, so 0.50 shows as 0.5 and 20.00 as 20.
        return juce::String (range.start, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " to "
               + juce::String (range.end, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }

    std::optional<float> choiceValue (const juce::AudioParameterChoice& choice, const juce::String& text)
    {
        // Names match regardless of case and are tried before numbers; after that, a whole number
        // from 0 to one less than the item count is taken as the index.
        if (const int named = choice.choices.indexOf (text, true); named >= 0)
            return (float) named;
        const auto number = starlyre::parameters::finiteNumber (text);
        if (number && *number == std::floor (*number) && *number >= 0.0 && *number < choice.choices.size())
            return (float) *number;
        return std::nullopt;
    }

    std::optional<float> switchValue (const juce::String& text)
    {
        if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true") || text == "1")
            return 1.0f;
        if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false") || text == "0")
            return 0.0f;
        return std::nullopt;
    }

    /** The plain value the text names, or nothing when it is not one the parameter can take. */
    std::optional<float> plainValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
            return choiceValue (*choice, text);
        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
            return switchValue (text);

        // Any other parameter needs a finite number between the range's start and end, both
        // included.
        const auto number = starlyre::parameters::finiteNumber (text);
        const auto& range = parameter.getNormalisableRange();
        if (! number || *number < range.start || *number > range.end)
            return std::nullopt;
        return (float) *number;
    }
} // namespace

juce::Result applyStartingPoint (StarlyreProcessor& processor, const RenderOptions& options, const Demo* demo)
{
    // The state is restored first, so every later step overrides what it set.
    if (options.stateFile != juce::File())
        if (auto result = loadStateFile (processor, options.stateFile); result.failed())
            return result;

    // A preset file replaces a preset number. With neither given, a demo selects its own preset;
    // with no demo either, the current program is left alone.
    if (options.presetFile != juce::File())
    {
        if (auto result = loadPresetFile (processor, options.presetFile); result.failed())
            return result;
    }
    else if (options.preset || demo != nullptr)
        if (auto result = selectPreset (processor, options.preset.value_or (demo != nullptr ? demo->preset : 1));
            result.failed())
            return result;

    // Demo settings are written unchecked, and writeParameter skips any id the processor lacks.
    if (demo != nullptr)
        for (const auto& setting : demo->settings)
            writeParameter (processor, setting);

    // User settings come last, so --param overrides the state, the preset and the demo. The first
    // invalid setting returns its error, and the settings before it stay applied.
    for (const auto& setting : options.parameters)
        if (auto result = applySetting (processor, setting); result.failed())
            return result;

    return juce::Result::ok();
}

juce::Result loadStateFile (StarlyreProcessor& processor, const juce::File& file)
{
    const auto name = "'" + file.getFullPathName() + "'";
    juce::MemoryBlock data;
    // A missing file, a folder and an unreadable file all fail here; only the first two get a
    // stated reason.
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return juce::Result::fail ("cannot read state file " + name
                                   + (file.isDirectory() ? ": it is a folder" : file.exists() ? "" : ": no such file"));

    // A state written out as XML text: turn it into the blob a host would hand over.
    if (data.toString().trimStart().startsWithChar ('<'))
        if (const auto xml = instruments::safeparse::parseXml (data.getData(), data.getSize()))
        {
            // Text that parses as XML is replaced by its binary form; text that fails to parse is
            // kept as it is and judged by canRestoreState below.
            data.reset();
            juce::AudioProcessor::copyXmlToBinary (*xml, data);
        }

    // setStateInformation is only given data that passed canRestoreState.
    if (! processor.canRestoreState (data.getData(), (int) data.getSize()))
        return juce::Result::fail ("state file " + name + " is not a saved Starlyre state");

    processor.setStateInformation (data.getData(), (int) data.getSize());
    return juce::Result::ok();
}

juce::Result selectPreset (StarlyreProcessor& processor, int presetNumber)
{
    const int count = processor.getNumPrograms();
    if (presetNumber < 1 || presetNumber > count)
        return juce::Result::fail ("--preset " + juce::String (presetNumber) + ": the presets are 1 to "
                                   + juce::String (count));

    // Presets count from 1 on the command line and from 0 in the processor, so --preset 3 selects
    // program 2.
    processor.setCurrentProgram (presetNumber - 1);
    return juce::Result::ok();
}

juce::Result applySetting (StarlyreProcessor& processor, const ParameterSetting& setting)
{
    const auto written = "--param " + setting.id + "=" + setting.value;
    // The id is looked up exactly as typed; on a miss, the error lists every known id.
    auto* parameter = processor.parameters.getParameter (setting.id);
    if (parameter == nullptr)
    {
        juce::StringArray known;
        for (const auto* id : starlyre::parameters::ids)
            known.add (id);
        return juce::Result::fail (written + ": unknown parameter '" + setting.id + "' (known: "
                                   + known.joinIntoString (", ") + ")");
    }

    const auto value = plainValue (*parameter, setting.value);
    if (! value)
        return juce::Result::fail (written + ": '" + setting.value + "' is outside the range of " + setting.id + ": "
                                   + rangeText (*parameter));

    // The plain value is converted to the 0-to-1 form the parameter stores before it is set.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
    return juce::Result::ok();
}

void writeParameter (StarlyreProcessor& processor, const ParameterChange& change)
{
    if (auto* parameter = processor.parameters.getParameter (change.id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (change.value));
}

juce::String parameterTable (StarlyreProcessor& processor)
{
    juce::String table;
    for (const auto* id : starlyre::parameters::ids)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // Ids are padded to 12 characters so the names line up; the default is shown as the
        // parameter's own text for its default value.
        table << "  " << juce::String (id).paddedRight (' ', 12) << parameter->getName (64) << ": "
              << rangeText (*parameter) << " (default " << parameter->getText (parameter->getDefaultValue(), 64)
              << ")\n";
    }
    return table;
}
} // namespace starlyre::render
