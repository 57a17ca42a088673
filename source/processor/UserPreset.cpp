// The user preset file: JSON read all-or-nothing, written atomically.
#include "processor/UserPreset.h"

#include "instruments/ProfileFileIo.h"
#include "instruments/SafeParsing.h"

#include <cmath>
#include <cstring>

namespace starlyre::presets
{
namespace
{
// Keys of the file's top-level object. parse ignores any other top-level key, whereas an unknown
// key inside settings makes the file fail.
const juce::Identifier formatId { "format" };
const juce::Identifier versionId { "version" };
const juce::Identifier nameId { "name" };
const juce::Identifier settingsId { "settings" };

// A preset nests two levels deep; anything far deeper is not one and could exhaust the parser's stack.
constexpr int maxJsonDepth = 8;

juce::Result notAPreset() { return juce::Result::fail ("This file is not a Starlyre preset."); }

juce::Result damaged (const juce::String& what) { return juce::Result::fail ("This preset file is damaged: " + what); }

// The bounds at the setting's decimal places, as in "0.080 to 6.000" for sustain or "-36.0 to 0.0"
// for volume.
juce::String rangeText (const HeldSetting& setting)
{
    return juce::String (setting.minimum, setting.decimals) + " to " + juce::String (setting.maximum, setting.decimals);
}

/** The JSON value in bytes from outside, or a void var. The one place preset bytes meet the
    framework's JSON parser: it assumes valid UTF-8 without NUL characters and recurses without
    limit, so text that breaks either never reaches it. */
juce::var parseOutsideJson (const char* bytes, size_t size)
{
    // The NUL search covers all size bytes before validation. The casts to int stay exact because
    // parse has already capped size at maxFileBytes.
    if (std::memchr (bytes, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return {};

    return instruments::safeparse::parseJson (juce::String::fromUTF8 (bytes, (int) size), maxJsonDepth);
}

// Only int, int64 and double count, so a string such as "0.5" or a JSON boolean is refused rather
// than converted by the var.
bool isNumber (const juce::var& value) { return value.isInt() || value.isInt64() || value.isDouble(); }

// Sets value only on success. Switches need JSON true or false, not 0 or 1, and numbers and
// choices must be finite and accepted, so 1.5 for voice fails as not whole.
juce::Result readValue (const HeldSetting& setting, const juce::var& stored, float& value)
{
    const auto quoted = juce::String ("\"") + setting.id + "\"";

    if (setting.kind == HeldSetting::Kind::onOff)
    {
        if (! stored.isBool())
            return damaged (quoted + " must be true or false.");
        value = (bool) stored ? 1.0f : 0.0f;
        return juce::Result::ok();
    }

    if (! isNumber (stored) || ! std::isfinite ((double) stored))
        return damaged (quoted + " is not a number.");

    if (! isAcceptedValue (setting, (double) stored))
        return damaged (quoted + " is outside its range (" + rangeText (setting)
                        + (setting.kind == HeldSetting::Kind::choice ? ", whole numbers)." : ")."));

    // The check ran on the double, so 6.0000001 for sustain was refused instead of being rounded
    // into range by this float cast.
    value = (float) (double) stored;
    return juce::Result::ok();
}

// The first pass refuses keys outside heldSettings and the second demands each held one, so the
// object must match the list exactly. A failure can leave preset partly filled, which is why parse
// reads into a copy.
juce::Result readSettings (juce::DynamicObject& settings, UserPreset& preset)
{
    for (const auto& member : settings.getProperties())
    {
        const bool known = std::any_of (heldSettings.begin(), heldSettings.end(),
                                        [&] (const HeldSetting& s) { return member.name.toString() == s.id; });
        if (! known)
            return damaged ("it holds a setting Starlyre does not know, \"" + member.name.toString() + "\".");
    }

    for (size_t i = 0; i < heldSettings.size(); ++i)
    {
        const auto& setting = heldSettings[i];
        if (! settings.hasProperty (setting.id))
            return damaged (juce::String ("\"") + setting.id + "\" is missing.");
        if (auto result = readValue (setting, settings.getProperty (setting.id), preset.values[i]); result.failed())
            return result;
    }

    return juce::Result::ok();
}

// Switches become JSON booleans (above 0.5 is on), choices become integers, and numbers are
// rounded to their decimals: tone 0.51999 with 3 decimals gives round(519.99) / 1000 = 0.52.
juce::var settingValue (const HeldSetting& setting, float value)
{
    if (setting.kind == HeldSetting::Kind::onOff)
        return value > 0.5f;
    if (setting.kind == HeldSetting::Kind::choice)
        return (int) std::lround (value);

    const double scale = std::pow (10.0, setting.decimals);
    return std::round ((double) value * scale) / scale;
}
} // namespace

// The first failing rule's message is returned, so "   " asks for a name. The length check counts
// characters, not UTF-8 bytes.
juce::Result checkName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return juce::Result::fail ("Give the preset a name.");
    if (name.length() > maxNameLength)
        return juce::Result::fail ("A preset name can be at most " + juce::String (maxNameLength) + " characters long.");

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (const auto c = *p; c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return juce::Result::fail ("A preset name cannot contain / or \\ or control characters.");

    if (name != name.trim())
        return juce::Result::fail ("A preset name cannot begin or end with a space.");

    return juce::Result::ok();
}

// Bounds are inclusive, and choices and switches must be whole, so octave takes -1, 0 or 1 but not
// 0.5. A NaN fails the finite test, since every comparison with it is false.
bool isAcceptedValue (const HeldSetting& setting, double value)
{
    if (! std::isfinite (value) || value < (double) setting.minimum || value > (double) setting.maximum)
        return false;
    return setting.kind == HeldSetting::Kind::number || value == std::floor (value);
}

// Checks size, byte order mark, JSON, format, version, name and settings in that order. preset is
// assigned only after all of them pass, so a failure leaves it as it was.
juce::Result parse (const void* data, size_t size, UserPreset& preset)
{
    if (size == 0)
        return juce::Result::fail ("The file is empty, so it holds no preset.");
    if ((juce::int64) size > maxFileBytes)
        return juce::Result::fail ("The file is too large to be a Starlyre preset.");

    auto* bytes = static_cast<const char*> (data);
    if (size >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
        bytes += 3, size -= 3;

    const auto parsed = parseOutsideJson (bytes, size);
    const auto* object = parsed.getDynamicObject();
    if (object == nullptr || ! object->getProperty (formatId).isString() || object->getProperty (formatId).toString() != formatName)
        return notAPreset();

    // The version must be an integer var, so one the parser reads as a double is refused. A larger
    // version asks for an update, and a smaller or negative one is not a preset.
    const auto& version = object->getProperty (versionId);
    if (! version.isInt() && ! version.isInt64())
        return notAPreset();
    if ((juce::int64) version > formatVersion)
        return juce::Result::fail ("This preset was saved by a newer version of Starlyre; update Starlyre to load it.");
    if ((juce::int64) version != formatVersion)
        return notAPreset();

    const auto& name = object->getProperty (nameId);
    if (! name.isString() || checkName (name.toString()).failed())
        return damaged ("its name is missing or cannot be used.");

    auto* settings = object->getProperty (settingsId).getDynamicObject();
    if (settings == nullptr)
        return damaged ("it holds no settings.");

    UserPreset read;
    read.name = name.toString();
    if (auto result = readSettings (*settings, read); result.failed())
        return result;

    preset = read;
    return juce::Result::ok();
}

// Each DynamicObject goes straight into a var, which owns it. Floats get at most six decimal
// places, and line breaks are reduced to LF first so the CR LF pass never doubles a CR.
juce::String toText (const UserPreset& preset)
{
    auto* settings = new juce::DynamicObject();
    juce::var settingsVar (settings);
    for (size_t i = 0; i < heldSettings.size(); ++i)
        settings->setProperty (heldSettings[i].id, settingValue (heldSettings[i], preset.values[i]));

    auto* object = new juce::DynamicObject();
    juce::var root (object);
    object->setProperty (formatId, formatName);
    object->setProperty (versionId, formatVersion);
    object->setProperty (nameId, preset.name);
    object->setProperty (settingsId, settingsVar);

    // A text file of this family ends its lines with CR LF.
    return juce::JSON::toString (root, false, 6).replace ("\r\n", "\n").replace ("\n", "\r\n") + "\r\n";
}

// The file's size is checked before opening and again while reading, then parse decides, so preset
// changes only when the whole file is a valid preset.
juce::Result readFile (const juce::File& file, UserPreset& preset)
{
    if (file.isDirectory() || ! file.existsAsFile())
        return juce::Result::fail ("The preset file \"" + file.getFileName()
                                   + "\" does not exist; it may have been moved or deleted.");
    if (file.getSize() > maxFileBytes)
        return juce::Result::fail ("The file is too large to be a Starlyre preset.");

    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (in.failedToOpen())
        return juce::Result::fail ("The preset file \"" + file.getFileName() + "\" cannot be read.");

    // One byte more than allowed tells a file that grew since its size was checked.
    if (in.readIntoMemoryBlock (bytes, maxFileBytes + 1) > (size_t) maxFileBytes)
        return juce::Result::fail ("The file is too large to be a Starlyre preset.");

    return parse (bytes.getData(), bytes.getSize(), preset);
}

// The name is checked before the disk is touched, so a bad name never creates the folder. A
// default File and a folder that cannot be created both fail with the same message.
juce::Result writeFile (const juce::File& file, const UserPreset& preset)
{
    if (auto named = checkName (preset.name); named.failed())
        return named;

    const auto folder = file.getParentDirectory();
    const auto cannotWrite = juce::Result::fail ("Could not write \"" + file.getFileName() + "\" in "
                                                 + folder.getFullPathName() + ". Check that the folder exists and can be written.");
    if (file == juce::File() || ! folder.createDirectory().wasOk())
        return cannotWrite;

    const auto text = toText (preset);
    const juce::MemoryBlock content (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return instruments::fileio::replaceFileContent (file, content) ? juce::Result::ok() : cannotWrite;
}
} // namespace starlyre::presets
