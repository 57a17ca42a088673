// Factory presets, the host state blob and the chord description.
#include "processor/PluginProcessor.h"

#include "engine/Chords.h"
#include "processor/Parameters.h"
#include "processor/StateBlob.h"

#include <array>

namespace
{
struct Preset
{
    const char* name;
    std::int32_t voice, rhythm, quality;
    float tone, sustain, space;
};

const std::array<Preset, StarlyreProcessor::presetCount> presets { {
    { "01  Ivory Sunday", 0, 0, 0, 0.52f, 1.4f, 0.13f },
    { "02  Velvet Radio", 1, 2, 1, 0.34f, 2.3f, 0.22f },
    { "03  Pocket Waltz", 0, 1, 0, 0.48f, 0.9f, 0.12f },
    { "04  Moonlight Glass", 2, 5, 3, 0.6f, 2.8f, 0.32f },
    { "05  Front Porch", 0, 4, 2, 0.68f, 0.55f, 0.06f },
    { "06  Late Night Latin", 1, 3, 4, 0.43f, 1.8f, 0.19f },
} };

const juce::Identifier controllerMapTag { "ControllerMap" };
// Written only while on, so a session that never used it saves exactly as before.
const juce::Identifier keyboardPlayTag { "playFromKeyboard" };
const juce::Identifier keyLayoutTag { "keyLayout" };
constexpr double mostKeyLayoutChoices = 255.0; // far beyond the window's; a damaged value stays small

void removeChildrenNamed (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (auto child = tree.getChildWithName (type); child.isValid(); child = tree.getChildWithName (type))
        tree.removeChild (child, nullptr);
}

/** The parameter's entry in a state tree, or an invalid tree. */
juce::ValueTree parameterEntry (const juce::ValueTree& tree, const char* id)
{
    for (const auto& child : tree)
        if (child.getProperty ("id").toString() == id)
            return child;
    return {};
}

/** MIDI out came after the first states were saved: a state without it says "off", so one saved
    with it off leaves it out and stays what earlier builds wrote and read. */
void leaveOutMidiOutWhenOff (juce::ValueTree& state)
{
    const auto entry = parameterEntry (state, "midiOut");
    if (entry.isValid() && ! ((double) entry.getProperty ("value") > 0.5))
        state.removeChild (entry, nullptr);
}

/** Gives a parameter the tree has no entry for this value. */
void addWhenAbsent (juce::ValueTree& tree, const char* id, int value)
{
    if (parameterEntry (tree, id).isValid())
        return;
    juce::ValueTree entry ("PARAM");
    entry.setProperty ("id", id, nullptr);
    entry.setProperty ("value", value, nullptr);
    tree.appendChild (entry, nullptr);
}

int clampProgram (int index) noexcept { return juce::jlimit (0, (int) presets.size() - 1, index); }

/** The saved program index; anything that is not a number counts as 0, huge values clamp. */
int programProperty (const juce::ValueTree& tree)
{
    const auto stored = starlyre::parameters::finiteNumber (tree.getProperty ("preset"));
    return stored.has_value() ? (int) juce::jlimit (-1.0, (double) StarlyreProcessor::presetCount, *stored) : 0;
}

/** A damaged project may store "nan", "inf" or words as a parameter's value. The framework reads
    such text loosely (a NaN stays a NaN, a word becomes 0) and the host would then show, automate
    and save back what it got; such a parameter takes its default instead. Values that are
    already fit stay exactly as stored. */
void settleParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    const juce::Identifier valueTag { "value" };

    // The framework connects a parameter to any child carrying its ID, whatever the child's type.
    for (auto child : tree)
    {
        const auto* parameter = parameters.getParameter (child.getProperty ("id").toString());
        if (parameter == nullptr || ! child.hasProperty (valueTag))
            continue;

        const auto accepted = starlyre::parameters::acceptedValue (*parameter, child[valueTag]);
        if (starlyre::parameters::finiteNumber (child[valueTag]) != accepted)
            child.setProperty (valueTag, accepted, nullptr);
    }
}

/** The state document in a blob, or nothing when the blob is not this instrument's state. XML
    names are case-sensitive: a root that differs only in case is another document. */
std::unique_ptr<juce::XmlElement> stateDocument (const void* data, int sizeInBytes, const juce::Identifier& type)
{
    auto xml = starlyre::xmlFromStateBlob (data, sizeInBytes);
    if (xml == nullptr || xml->getTagName() != type.toString())
        return nullptr;
    return xml;
}
} // namespace

int StarlyreProcessor::getNumPrograms() { return (int) presets.size(); }
int StarlyreProcessor::getCurrentProgram() { return currentProgram.load(); }
void StarlyreProcessor::setCurrentProgram (int index) { loadPreset (index); }
const juce::String StarlyreProcessor::getProgramName (int index) { return presets[(size_t) clampProgram (index)].name; }
void StarlyreProcessor::changeProgramName (int, const juce::String&) {}

void StarlyreProcessor::loadPreset (int index)
{
    uiGeneration.fetch_add (1);
    index = clampProgram (index);
    const auto& preset = presets[(size_t) index];

    set ("voice", (float) preset.voice, true);
    set ("rhythm", (float) preset.rhythm, true);
    set ("quality", (float) preset.quality, true);
    set ("tone", preset.tone, true);
    set ("sustain", preset.sustain, true);
    set ("space", preset.space, true);
    set ("chordLevel", 0.3f, true);
    set ("harpLevel", 0.65f, true);
    set ("drumLevel", 0.35f, true);
    set ("bassLevel", 0.32f, true);
    set ("rhythmOn", 0.0f, true);

    currentProgram.store (index);
    rememberFactoryPreset (index);
    resetRequested.store (true);
}

void StarlyreProcessor::rememberFactoryPreset (int index)
{
    using namespace starlyre::parameters;
    const auto& preset = presets[(size_t) clampProgram (index)];
    // The chord type and the rhythm switch are what is being played, not the sound.
    rememberLoaded ({}, { { voice, (float) preset.voice }, { rhythm, (float) preset.rhythm }, { tone, preset.tone },
                          { sustain, preset.sustain }, { space, preset.space }, { chordLevel, 0.3f },
                          { harpLevel, 0.65f }, { drumLevel, 0.35f }, { bassLevel, 0.32f } });
}

void StarlyreProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    syncLegacyControllers();
    auto state = parameters.copyState();
    leaveOutMidiOutWhenOff (state);
    state.setProperty ("preset", currentProgram.load(), nullptr);
    state.removeProperty (keyboardPlayTag, nullptr);
    if (playsFromKeyboard())
        state.setProperty (keyboardPlayTag, true, nullptr);
    state.removeProperty (keyLayoutTag, nullptr);
    if (keyLayoutChoice() != 0)
        state.setProperty (keyLayoutTag, keyLayoutChoice(), nullptr);
    if (const auto userPreset = userPresetRecord(); userPreset.isValid())
        state.appendChild (userPreset, nullptr);
    state.appendChild (controllerMap.state(), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void StarlyreProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = stateDocument (data, sizeInBytes, parameters.state.getType());
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    const auto mapRecord = tree.getChildWithName (controllerMapTag);
    // The mapping lives in the controller map, which saves its own record: a record left in
    // the parameters' state would go back to the host beside it, stale.
    removeChildrenNamed (tree, controllerMapTag);
    const auto userPreset = userPresetFromState (tree.getChildWithName (userPresetTag));
    removeChildrenNamed (tree, userPresetTag);

    if (! mapRecord.isValid())
    {
        // Saved before controller maps existed: those sessions played with the legacy
        // mapping on unless they said otherwise.
        addWhenAbsent (tree, "midiEnabled", 1);
    }

    addWhenAbsent (tree, "midiOut", 0);
    settleParameterValues (tree, parameters);
    uiGeneration.fetch_add (1);
    currentProgram.store (clampProgram (programProperty (tree)));
    setPlayFromKeyboard (starlyre::parameters::finiteNumber (tree.getProperty (keyboardPlayTag)).value_or (0.0) > 0.5);
    setKeyLayoutChoice ((int) juce::jlimit (0.0, mostKeyLayoutChoices,
                                            starlyre::parameters::finiteNumber (tree.getProperty (keyLayoutTag)).value_or (0.0)));
    parameters.replaceState (tree);

    if (userPreset.has_value())
    {
        std::vector<std::pair<int, float>> values;
        for (std::size_t i = 0; i < starlyre::presets::heldSettings.size(); ++i)
            values.emplace_back (starlyre::parameters::indexOf (starlyre::presets::heldSettings[i].id), userPreset->values[i]);
        rememberLoaded (userPreset->name, values);
    }
    else
    {
        rememberFactoryPreset (currentProgram.load());
    }

    if (mapRecord.isValid())
    {
        if (controllerMap.restoreState (mapRecord).failed())
            controllerMap.selectGeneric();
        legacyApplied.store (isOn (starlyre::parameters::midiEnabled) ? 1 : 0);
    }
    else
    {
        legacyApplied.store (-1);
        syncLegacyControllers();
    }

    resetRequested.store (true);
}

bool StarlyreProcessor::canRestoreState (const void* data, int sizeInBytes) const
{
    return stateDocument (data, sizeInBytes, parameters.state.getType()) != nullptr;
}

juce::String StarlyreProcessor::getChordDescription() const
{
    const int root = activeRoot.load();
    if (root < 0)
        return "Choose a chord";

    return starlyre::chordName (root, activeQuality.load());
}
