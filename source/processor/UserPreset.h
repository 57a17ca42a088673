#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** A user preset: the sound and accompaniment settings a person saved under a name, and the
    small JSON file that carries them. Read and written on the message thread only. */
namespace starlyre::presets
{
inline constexpr const char* formatName = "StarlyrePreset";
inline constexpr int formatVersion = 1;
inline constexpr const char* fileExtension = ".json";
/** As for controller profiles: a preset is a few hundred bytes, so anything far larger is not one. */
inline constexpr juce::int64 maxFileBytes = 65536;
inline constexpr int maxNameLength = 64;

/** One setting a user preset holds: its parameter ID, its range, and how it is written. The
    chord being played, hold, the rhythm's running state and the session's MIDI wiring are not
    part of a sound, so a preset leaves them alone. */
struct HeldSetting
{
    enum class Kind
    {
        number,
        choice,
        onOff
    };

    const char* id;
    Kind kind;
    float minimum, maximum;
    int decimals; // the parameter's step as decimal places, so files read 0.52 rather than 0.519999...
};

inline constexpr int heldSettingCount = 15;

inline constexpr std::array<HeldSetting, heldSettingCount> heldSettings { {
    { "tone", HeldSetting::Kind::number, 0.0f, 1.0f, 3 },
    { "sustain", HeldSetting::Kind::number, 0.08f, 6.0f, 3 },
    { "chordLevel", HeldSetting::Kind::number, 0.0f, 1.0f, 3 },
    { "harpLevel", HeldSetting::Kind::number, 0.0f, 1.0f, 3 },
    { "drumLevel", HeldSetting::Kind::number, 0.0f, 1.0f, 3 },
    { "bassLevel", HeldSetting::Kind::number, 0.0f, 1.0f, 3 },
    { "space", HeldSetting::Kind::number, 0.0f, 1.0f, 3 },
    { "volume", HeldSetting::Kind::number, -36.0f, 0.0f, 1 },
    { "voice", HeldSetting::Kind::choice, 0.0f, 2.0f, 0 },
    { "rhythm", HeldSetting::Kind::choice, 0.0f, 5.0f, 0 },
    { "autoBass", HeldSetting::Kind::onOff, 0.0f, 1.0f, 0 },
    { "autoStrum", HeldSetting::Kind::onOff, 0.0f, 1.0f, 0 },
    { "sync", HeldSetting::Kind::onOff, 0.0f, 1.0f, 0 },
    { "tempo", HeldSetting::Kind::number, 40.0f, 240.0f, 1 },
    { "octave", HeldSetting::Kind::choice, -1.0f, 1.0f, 0 },
} };

struct UserPreset
{
    juce::String name;
    std::array<float, heldSettingCount> values {}; // in the order of heldSettings

    bool operator== (const UserPreset& other) const { return name == other.name && values == other.values; }
};

/** Whether a name can be a preset's: not empty, at most maxNameLength characters, without path
    separators or control characters. The message says what to change. */
juce::Result checkName (const juce::String& name);

/** Whether a value is one the setting can hold: finite, in range, whole for choices and switches. */
bool isAcceptedValue (const HeldSetting& setting, double value);

/** Reads a preset from a file's bytes: all of it, or nothing with a message saying why. */
juce::Result parse (const void* data, size_t size, UserPreset& preset);

/** The preset as the file's text: JSON, one setting a line, CR LF line endings. */
juce::String toText (const UserPreset& preset);

/** Reads a preset file; missing, unreadable and oversized files fail with a message. */
juce::Result readFile (const juce::File& file, UserPreset& preset);

/** Writes the preset through a temporary file in the same folder, so a crash or a full disk
    never leaves a damaged file and a failure keeps the old one. */
juce::Result writeFile (const juce::File& file, const UserPreset& preset);
} // namespace starlyre::presets
