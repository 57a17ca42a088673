// Controller profile files: the state record as one line of JSON, and the saved default.

#include "instruments/ControllerMap.h"
#include "instruments/ControllerRecordIds.h"
#include "instruments/ProfileFileIo.h"
#include "instruments/SafeParsing.h"

#include <limits>

namespace instruments
{
namespace ids = recordids;

namespace
{
// readProfile refuses a file unless its "format" property holds exactly this text, and
// writeProfile always writes it.
const char* const formatTag = "KivInstrumentsController";
const juce::Identifier formatId { "format" };
const juce::Identifier bindingsId { "bindings" };

// A profile nests three levels deep; anything far deeper is not one and could exhaust the
// parser's stack.
constexpr int maxJsonDepth = 32;

// These are the five integer fields of each binding entry, read and written in this order. Pickup
// is handled on its own because the file must store it as a boolean.
const juce::Identifier* const bindingFields[] = { &ids::slot, &ids::kind, &ids::channel, &ids::number, &ids::mode };

/** A number written without fraction or exponent that fits in 32 bits. */
bool isJsonInteger (const juce::var& value)
{
    // A value held as neither int nor int64, such as a double or a string, is refused. So is an
    // int64 outside 32 bits, such as 3000000000.
    if (value.isInt())
        return true;

    if (! value.isInt64())
        return false;

    const auto v = (juce::int64) value;
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// The stem is cut to maxProfileNameLength (80) characters, so "Pads.json" gives "Pads".
juce::String nameFromFile (const juce::File& file)
{
    return file.getFileNameWithoutExtension().substring (0, ControllerMap::maxProfileNameLength);
}

/** The JSON reader turns an escaped character outside the Basic Multilingual Plane into
    two separate surrogate characters; join them again so such names survive a round trip. */
juce::var joinSurrogatePairs (const juce::var& value)
{
    if (! value.isString())
        return value;

    const auto text = value.toString();
    juce::String joined;
    // The UTF-8 byte count is only a capacity hint, since the joined text is never longer than the
    // input.
    joined.preallocateBytes (text.getNumBytesAsUTF8());

    // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the
    // index skips the low half. A surrogate without a partner passes through unchanged.
    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        const auto next = i + 1 < text.length() ? text[i + 1] : 0;

        if (c >= 0xd800 && c <= 0xdbff && next >= 0xdc00 && next <= 0xdfff)
        {
            joined += juce::String::charToString (0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00));
            ++i;
        }
        else
        {
            joined += juce::String::charToString (c);
        }
    }

    return joined;
}

// The var takes the reference-counted DynamicObject at once, so the object lives exactly as long
// as result.
juce::var bindingObject (const juce::ValueTree& child)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    for (const auto* id : bindingFields)
        object->setProperty (*id, child[*id]);

    object->setProperty (ids::pickup, child[ids::pickup]);
    return result;
}
} // namespace

//==============================================================================
juce::File ControllerMap::defaultFile() const
{
    // A non-empty override replaces the per-user location entirely.
    if (defaultFileOverride != juce::File())
        return defaultFileOverride;

    // Each instrument gets its own default file under the user application data directory.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kiv Instruments")
        .getChildFile (instrumentName)
        .getChildFile ("controller-default.json");
}

juce::ValueTree ControllerMap::readProfile (const juce::File& file)
{
    juce::String text;

    // A missing, unreadable or oversized file gives an invalid tree. That is every failure path's
    // result here, and both loaders test it with isValid.
    if (! fileio::readSmallTextFile (file, maxProfileFileBytes, text))
        return {};

    const auto parsed = safeparse::parseJson (text, maxJsonDepth);
    const auto* object = parsed.getDynamicObject();

    if (object == nullptr || object->getProperty (formatId).toString() != formatTag)
        return {};

    const auto& versionValue = object->getProperty (ids::version);
    const auto* entries = object->getProperty (bindingsId).getArray();

    // A missing key reads as a void var and fails isInt. The entry count must equal slotCount even
    // for an instrument without a strum plate.
    if (! versionValue.isInt() || (int) versionValue != 1 || entries == nullptr || entries->size() != slotCount)
        return {};

    juce::ValueTree record (ids::controllerMap);
    record.setProperty (ids::version, 1, nullptr);
    // Profile and name are copied unchecked. restoreState later clamps the profile kind and keeps
    // only plain values as a name.
    record.setProperty (ids::profile, object->getProperty (ids::profile), nullptr);
    record.setProperty (ids::name, joinSurrogatePairs (object->getProperty (ids::name)), nullptr);

    // Entries keep file order; each entry's slot field, not its position, decides the slot.
    // restoreState refuses repeated or out-of-range slots.
    for (const auto& entry : *entries)
    {
        const auto* fields = entry.getDynamicObject();

        if (fields == nullptr)
            return {};

        juce::ValueTree child (ids::binding);

        for (const auto* id : bindingFields)
        {
            if (! fields->hasProperty (*id) || ! isJsonInteger (fields->getProperty (*id)))
                return {};

            // isJsonInteger proved the value fits in 32 bits, so the cast through int64 is exact.
            child.setProperty (*id, (int) (juce::int64) fields->getProperty (*id), nullptr);
        }

        const auto& pickup = fields->getProperty (ids::pickup);

        // Unlike restoreState, the file format accepts only a true JSON boolean here, not 0 or 1.
        if (! pickup.isBool())
            return {};

        child.setProperty (ids::pickup, pickup, nullptr);
        record.appendChild (child, nullptr);
    }

    return record;
}

juce::Result ControllerMap::writeProfile (const juce::File& file, const juce::ValueTree& record)
{
    auto* object = new juce::DynamicObject();
    juce::var root (object);
    object->setProperty (formatId, formatTag);
    object->setProperty (ids::version, 1);
    object->setProperty (ids::profile, record[ids::profile]);
    object->setProperty (ids::name, record[ids::name]);

    juce::Array<juce::var> entries;

    for (const auto& child : record)
        entries.add (bindingObject (child));

    object->setProperty (bindingsId, entries);

    // A default-constructed File fails here before anything is written.
    if (file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
        return juce::Result::fail ("Could not create the controller profile directory.");

    // One line: the line ending never occurs, but a text file of this family ends lines with CR LF.
    const auto text = juce::JSON::toString (root, true, 15).replace ("\n", "\r\n");
    // This holds the raw UTF-8 bytes, without a terminating zero.
    const juce::MemoryBlock content (text.toRawUTF8(), text.getNumBytesAsUTF8());

    // The reader refuses larger files, so writing one would only look like success.
    if ((juce::int64) content.getSize() > maxProfileFileBytes || ! fileio::replaceFileContent (file, content))
        return juce::Result::fail ("Could not save the controller profile.");

    return juce::Result::ok();
}

// The saved name comes from the target file name rather than the current display name. The profile
// kind is kept.
juce::Result ControllerMap::saveProfile (const juce::File& file) const
{
    auto record = state();
    record.setProperty (ids::name, nameFromFile (file), nullptr);
    return writeProfile (file, record);
}

juce::Result ControllerMap::loadProfile (const juce::File& file)
{
    auto record = readProfile (file);

    if (! record.isValid())
        return juce::Result::fail ("This file is not a valid Starlyre/Tulis controller profile.");

    // Whatever the file stored, a loaded profile becomes custom and is named after its file.
    record.setProperty (ids::name, nameFromFile (file), nullptr);
    record.setProperty (ids::profile, (int) ProfileKind::custom, nullptr);
    // The record's full validation happens in restoreState, which changes nothing when it fails.
    return restoreState (record);
}

void ControllerMap::loadDefaultProfile()
{
    const auto record = readProfile (defaultFile());

    // A missing or invalid default is ignored, as is a failing restore, and the current bindings
    // stay.
    if (record.isValid())
        restoreState (record);
}

juce::Result ControllerMap::makeDefault() const
{
    // Unlike saveProfile, this keeps the current profile kind and display name in the file.
    return writeProfile (defaultFile(), state());
}

juce::Result ControllerMap::resetDefault()
{
    const auto file = defaultFile();

    // A missing file is not an error. A failed delete returns before the bindings change.
    if (file.exists() && ! file.deleteFile())
        return juce::Result::fail ("Could not remove the saved controller default.");

    selectGeneric();
    return juce::Result::ok();
}
} // namespace instruments
