// User presets on the processor's side: loading, the loaded preset's name, the changed marker,
// and the record a session keeps of a loaded user preset.
#include "processor/PluginProcessor.h"

namespace
{
using starlyre::presets::heldSettings;

const juce::Identifier nameTag { "name" };

// Parameters store their values snapped to their steps, so equal settings compare equal well
// within this; anything a person can set differs by far more.
constexpr float sameValueTolerance = 1.0e-4f;

int indexOfHeld (std::size_t held) { return starlyre::parameters::indexOf (heldSettings[held].id); }
} // namespace

void StarlyreProcessor::loadUserPreset (const starlyre::presets::UserPreset& preset)
{
    uiGeneration.fetch_add (1);

    for (std::size_t i = 0; i < heldSettings.size(); ++i)
        if (starlyre::presets::isAcceptedValue (heldSettings[i], preset.values[i]))
            set (heldSettings[i].id, preset.values[i], true);

    // As with a factory preset, the rhythm waits for the player.
    set ("rhythmOn", 0.0f, true);
    presetSaved (preset.name);
    resetRequested.store (true);
}

starlyre::presets::UserPreset StarlyreProcessor::currentSound (const juce::String& name) const
{
    starlyre::presets::UserPreset preset;
    preset.name = name;
    for (std::size_t i = 0; i < heldSettings.size(); ++i)
        preset.values[i] = value ((starlyre::parameters::Index) indexOfHeld (i));
    return preset;
}

void StarlyreProcessor::presetSaved (const juce::String& name)
{
    std::vector<std::pair<int, float>> values;
    for (std::size_t i = 0; i < heldSettings.size(); ++i)
        values.emplace_back (indexOfHeld (i), value ((starlyre::parameters::Index) indexOfHeld (i)));
    rememberLoaded (name, values);
}

void StarlyreProcessor::presetRenamed (const juce::String& oldName, const juce::String& newName)
{
    const juce::ScopedLock lock (loadedLock);
    if (loaded.userName.isNotEmpty() && loaded.userName.equalsIgnoreCase (oldName))
        loaded.userName = newName;
}

juce::String StarlyreProcessor::loadedPresetName() const
{
    {
        const juce::ScopedLock lock (loadedLock);
        if (loaded.userName.isNotEmpty())
            return loaded.userName;
    }
    return const_cast<StarlyreProcessor*> (this)->getProgramName (currentProgram.load());
}

bool StarlyreProcessor::userPresetLoaded() const
{
    const juce::ScopedLock lock (loadedLock);
    return loaded.userName.isNotEmpty();
}

bool StarlyreProcessor::presetChanged() const
{
    const juce::ScopedLock lock (loadedLock);
    for (std::size_t i = 0; i < loaded.values.size(); ++i)
        if (loaded.values[i].has_value() && std::abs (value ((starlyre::parameters::Index) i) - *loaded.values[i]) > sameValueTolerance)
            return true;
    return false;
}

void StarlyreProcessor::rememberLoaded (const juce::String& userName, const std::vector<std::pair<int, float>>& values)
{
    LoadedPreset remembered;
    remembered.userName = userName;
    for (const auto& [index, plain] : values)
    {
        // As the parameter would store it, so that the preset just loaded compares equal.
        const auto* parameter = parameterPointers[(std::size_t) index];
        remembered.values[(std::size_t) index] = parameter->convertFrom0to1 (parameter->convertTo0to1 (plain));
    }

    const juce::ScopedLock lock (loadedLock);
    loaded = remembered;
}

juce::ValueTree StarlyreProcessor::userPresetRecord() const
{
    const juce::ScopedLock lock (loadedLock);
    if (loaded.userName.isEmpty())
        return {};

    // The name and the preset's own values, so that the session shows the name and the changed
    // marker on a machine without the preset's file.
    juce::ValueTree record (userPresetTag);
    record.setProperty (nameTag, loaded.userName, nullptr);
    for (std::size_t i = 0; i < heldSettings.size(); ++i)
        if (const auto& stored = loaded.values[(std::size_t) indexOfHeld (i)])
            record.setProperty (heldSettings[i].id, *stored, nullptr);
    return record;
}

std::optional<starlyre::presets::UserPreset> StarlyreProcessor::userPresetFromState (const juce::ValueTree& record) const
{
    if (! record.isValid() || ! record[nameTag].isString() || starlyre::presets::checkName (record[nameTag].toString()).failed())
        return std::nullopt;

    starlyre::presets::UserPreset preset;
    preset.name = record[nameTag].toString();
    for (std::size_t i = 0; i < heldSettings.size(); ++i)
    {
        const auto stored = starlyre::parameters::finiteNumber (record[heldSettings[i].id]);
        if (! stored.has_value() || ! starlyre::presets::isAcceptedValue (heldSettings[i], *stored))
            return std::nullopt;
        preset.values[i] = (float) *stored;
    }
    return preset;
}
