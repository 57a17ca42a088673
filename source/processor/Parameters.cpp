/*
 * Declares the plug-in's parameters and turns stored values back into values they accept.
 * createLayout builds every parameter with ID version 1. macroIds names the eight float parameters
 * that controller knobs drive, and indexOf finds an id's position in ids, which is how the
 * processor finds the matching parameter. finiteNumber reads a stored var, text or number, into a
 * finite double. acceptedValue then limits it to the parameter's range, or falls back to the
 * default when nothing can be read.
 */
#include "processor/Parameters.h"

#include <cmath>
#include <cstring>

namespace starlyre::parameters
{
// The order is the knob order: handleControllerKnob drives macroIds[knob], so knob 0 moves tone
// and knob 7 moves volume.
const std::array<const char*, 8> macroIds { "tone",      "sustain",   "chordLevel", "harpLevel",
                                            "drumLevel", "bassLevel", "space",      "volume" };

// A linear strcmp search over ids. It returns -1 for a null or unknown id, which callers must
// handle before indexing with the result.
int indexOf (const char* id) noexcept
{
    if (id == nullptr)
        return -1;

    for (int i = 0; i < count; ++i)
        if (std::strcmp (ids[(size_t) i], id) == 0)
            return i;

    return -1;
}

namespace
{
    // Every parameter ID carries version hint 1.
    juce::ParameterID idOf (const char* id) { return { id, 1 }; }

    std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, const char* name, float minimum,
                                                               float maximum, float interval, float defaultValue,
                                                               float skew)
    {
        // The range is not symmetric about a skew centre. A skew below 1 gives more of the travel
        // to low values, as with sustain's 0.45, where short times get finer steps.
        return std::make_unique<juce::AudioParameterFloat> (idOf (id), name,
                                                            juce::NormalisableRange<float> (minimum, maximum, interval,
                                                                                            skew, false),
                                                            defaultValue);
    }

    std::unique_ptr<juce::AudioParameterChoice> choiceParameter (const char* id, const char* name,
                                                                 const juce::StringArray& items)
    {
        // Every choice parameter defaults to its first item.
        return std::make_unique<juce::AudioParameterChoice> (idOf (id), name, items, 0);
    }

    std::unique_ptr<juce::AudioParameterBool> boolParameter (const char* id, const char* name, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (idOf (id), name, defaultValue);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Octave has an interval of 1 over -1 to 1, so it holds only -1, 0 and 1. Master dB runs from
    // -36 to 0 in steps of 0.1.
    layout.add (choiceParameter ("root", "Chord root", wordsOf (starlyre::rootNames)),
                choiceParameter ("quality", "Chord type", chordTypeParameterTexts()),
                floatParameter ("tone", "Harp tone", 0.0f, 1.0f, 0.001f, 0.52f, 1.0f),
                floatParameter ("sustain", "Harp sustain seconds", 0.08f, 6.0f, 0.001f, 1.4f, 0.45f),
                floatParameter ("chordLevel", "Chord level", 0.0f, 1.0f, 0.001f, 0.3f, 1.0f),
                floatParameter ("harpLevel", "Harp level", 0.0f, 1.0f, 0.001f, 0.65f, 1.0f),
                floatParameter ("drumLevel", "Rhythm level", 0.0f, 1.0f, 0.001f, 0.35f, 1.0f),
                floatParameter ("bassLevel", "Bass level", 0.0f, 1.0f, 0.001f, 0.32f, 1.0f),
                floatParameter ("space", "Space", 0.0f, 1.0f, 0.001f, 0.13f, 1.0f),
                floatParameter ("volume", "Master dB", -36.0f, 0.0f, 0.1f, -12.0f, 1.0f),
                choiceParameter ("voice", "Harp voice", wordsOf (voiceNames)),
                choiceParameter ("rhythm", "Rhythm pattern", wordsOf (rhythmNames)),
                boolParameter ("rhythmOn", "Rhythm on", false),
                boolParameter ("autoBass", "Auto bass and chord", true),
                boolParameter ("hold", "Chord hold", true),
                boolParameter ("autoStrum", "Auto strum on chord", true),
                boolParameter ("sync", "Follow host tempo", true),
                floatParameter ("tempo", "Internal tempo", 40.0f, 240.0f, 0.1f, 110.0f, 1.0f),
                floatParameter ("octave", "Harp octave", -1.0f, 1.0f, 1.0f, 0.0f, 1.0f),
                boolParameter ("midiEnabled", "Legacy Akai controller mapping", false),
                boolParameter ("midiOut", "MIDI out", false));
    return layout;
}

std::optional<double> finiteNumber (const juce::var& stored)
{
    double number = 0.0;

    if (stored.isString())
    {
        // The framework's own reader, which ignores the locale; it stops where the number ends.
        const auto text = stored.toString();
        const auto start = text.getCharPointer().findEndOfWhitespace();
        auto end = text.getCharPointer();
        number = juce::CharacterFunctions::readDoubleValue (end);

        // The text is rejected when no number was read or anything other than whitespace follows
        // it; for example, "0.5dB" is refused.
        if (end == start || ! end.findEndOfWhitespace().isEmpty())
            return std::nullopt;
    }
    else if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
    {
        // Bools read as 0 or 1.
        number = (double) stored;
    }
    else
    {
        return std::nullopt;
    }

    // NaN and infinities count as unreadable, like text that is not a number.
    return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
}

double acceptedValue (const juce::RangedAudioParameter& parameter, const juce::var& stored)
{
    const auto number = finiteNumber (stored);
    if (! number.has_value())
        return parameter.convertFrom0to1 (parameter.getDefaultValue());

    // Limited here, in double, because a huge number does not survive the framework's float.
    const auto& range = parameter.getNormalisableRange();
    // For example, a stored tempo of "1e300" becomes 240 and one of -5 becomes 40.
    return juce::jlimit ((double) range.start, (double) range.end, *number);
}
} // namespace starlyre::parameters
