// The "ControllerMap" record kept in the host project, and its all-or-nothing restore.

#include "instruments/ControllerMap.h"
#include "instruments/ControllerRecordIds.h"

#include <cmath>
#include <limits>

namespace instruments
{
namespace ids = recordids;

namespace
{
// This release store publishes the end of a learn to the audio thread.
constexpr auto release = std::memory_order_release;
constexpr juce::int64 int32Min = std::numeric_limits<int32_t>::min();
constexpr juce::int64 int32Max = std::numeric_limits<int32_t>::max();

/** Reads text that is exactly the decimal form of a 32-bit integer: no sign but '-', no
    leading zeros or blanks. Parsed by hand so hostile text never overflows. */
bool parseCanonicalInteger (const juce::String& text, int& result)
{
    // Eleven characters is the longest valid form, "-2147483648".
    const int length = text.length();

    if (length == 0 || length > 11)
        return false;

    const bool negative = text[0] == '-';
    const int firstDigit = negative ? 1 : 0;

    // This refuses "-", "-0" and "007" but accepts "0".
    if (firstDigit >= length || (text[firstDigit] == '0' && (negative || length > 1)))
        return false;

    juce::int64 value = 0;

    for (int i = firstDigit; i < length; ++i)
    {
        const auto c = text[i];

        if (c < '0' || c > '9')
            return false;

        // At most eleven digits reach this point, so the int64 cannot overflow before the range
        // check.
        value = value * 10 + (c - '0');
    }

    value = negative ? -value : value;

    // "2147483648" passes the length check and fails here.
    if (value < int32Min || value > int32Max)
        return false;

    result = (int) value;
    return true;
}

/** The integer held by a value that passed integerProperty. */
int integerValue (const juce::var& value)
{
    // The parse succeeded during the integerProperty check, so its result is not tested again.
    if (value.isString())
    {
        int result = 0;
        parseCanonicalInteger (value.toString(), result);
        return result;
    }

    return (int) (juce::int64) value;
}

/** Any value read as a number and clamped, for fields that tolerate loose input. Strings
    are read up to their first non-digit; nothing overflows or converts a NaN. */
int clampedLooseInteger (const juce::var& value, int low, int high)
{
    juce::int64 number = 0;

    if (value.isInt() || value.isInt64() || value.isBool())
    {
        number = (juce::int64) value;
    }
    else if (value.isDouble())
    {
        const double d = (double) value;
        // NaN and infinities become 0, and the limit keeps the cast to int64 defined.
        number = std::isfinite (d) ? (juce::int64) juce::jlimit (-1.0e9, 1.0e9, d) : 0;
    }
    else if (value.isString())
    {
        const auto text = value.toString().trimStart();
        const bool negative = text.startsWithChar ('-');
        int i = (negative || text.startsWithChar ('+')) ? 1 : 0;

        // Reading stops once the value reaches a million, far from overflow. Example: " +2abc"
        // reads 2, and "99999999" reads 9999999 before the clamp.
        for (; i < text.length() && text[i] >= '0' && text[i] <= '9' && number < 1000000; ++i)
            number = number * 10 + (text[i] - '0');

        number = negative ? -number : number;
    }

    return (int) juce::jlimit ((juce::int64) low, (juce::int64) high, number);
}

/** A name only comes from plain values; arrays and objects give no name. */
juce::String nameText (const juce::var& value)
{
    // Plain values are turned into text, so 42 becomes "42". A void value gives an empty name,
    // which the caller replaces with the default name.
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();

    return {};
}
} // namespace

// This accepts an int, an int64 in 32-bit range, or canonical decimal text. Anything else fails,
// including doubles.
bool ControllerMap::integerProperty (const juce::var& value)
{
    if (value.isInt())
        return true;

    if (value.isInt64())
    {
        const auto v = (juce::int64) value;
        return v >= int32Min && v <= int32Max;
    }

    if (value.isString())
    {
        int ignored = 0;
        return parseCanonicalInteger (value.toString(), ignored);
    }

    return false;
}

//==============================================================================
juce::ValueTree ControllerMap::state() const
{
    juce::ValueTree tree (ids::controllerMap);
    tree.setProperty (ids::version, 1, nullptr);
    tree.setProperty (ids::profile, (int) profileKind(), nullptr);
    tree.setProperty (ids::name, profileDisplayName(), nullptr);

    // The record always holds every slot, in order, which is the shape restoreState demands.
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const auto b = binding (slot);
        juce::ValueTree child (ids::binding);
        child.setProperty (ids::slot, slot, nullptr);
        child.setProperty (ids::kind, b.kind, nullptr);
        child.setProperty (ids::channel, b.channel, nullptr);
        child.setProperty (ids::number, b.number, nullptr);
        child.setProperty (ids::mode, b.mode, nullptr);
        child.setProperty (ids::pickup, b.pickup, nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

juce::Result ControllerMap::restoreState (const juce::ValueTree& tree)
{
    // The version may be stored as the integer 1 or the text "1".
    if (! tree.hasType (ids::controllerMap) || ! integerProperty (tree[ids::version])
        || integerValue (tree[ids::version]) != 1)
        return juce::Result::fail ("Unsupported controller profile version.");

    // The count is 17 even without a strum plate, so one record shape serves both instruments.
    if (tree.getNumChildren() != slotCount)
        return juce::Result::fail ("Controller profile must contain all 17 binding slots.");

    Bindings bindings {};
    std::array<bool, slotCount> seen {};

    for (const auto& child : tree)
    {
        if (! child.hasType (ids::binding))
            return juce::Result::fail ("Invalid controller binding record.");

        for (const auto* id : { &ids::slot, &ids::kind, &ids::channel, &ids::number, &ids::mode, &ids::pickup })
            if (! child.hasProperty (*id))
                return juce::Result::fail ("A controller binding is missing a required field.");

        for (const auto* id : { &ids::slot, &ids::kind, &ids::channel, &ids::number, &ids::mode })
            if (! integerProperty (child[*id]))
                return juce::Result::fail ("A controller binding has a non-integer field.");

        const auto& pickupValue = child[ids::pickup];
        // Besides a real boolean, pickup accepts 0 and 1, as numbers or as canonical text.
        const bool pickupIsFlag = integerProperty (pickupValue)
                                  && (integerValue (pickupValue) == 0 || integerValue (pickupValue) == 1);

        if (! pickupValue.isBool() && ! pickupIsFlag)
            return juce::Result::fail ("Invalid pickup setting.");

        const int slotIndex = integerValue (child[ids::slot]);

        // With exactly 17 children, unique slots in 0..16 mean every slot appears once.
        if (slotIndex < 0 || slotIndex >= slotCount || seen[(size_t) slotIndex])
            return juce::Result::fail ("Duplicate or invalid controller slot.");

        Binding b;
        b.kind = integerValue (child[ids::kind]);
        b.channel = integerValue (child[ids::channel]);
        b.number = integerValue (child[ids::number]);
        b.mode = integerValue (child[ids::mode]);
        b.pickup = pickupValue.isBool() ? (bool) pickupValue : integerValue (pickupValue) == 1;

        // A source on the strum slot fails for an instrument without the plate, but an unassigned
        // binding there passes.
        if (! followsFieldRules (slotIndex, b) || (b.usesSource() && ! isMapSlot (slotIndex)))
            return juce::Result::fail ("Invalid source, channel, controller number or encoding.");

        // Each binding is compared only with the slots accepted before it, so the second of two
        // children sharing a source triggers the failure.
        for (int other = 0; other < slotCount; ++other)
            if (seen[(size_t) other] && bindings[(size_t) other].sameSource (b))
                return juce::Result::fail ("Controller profile assigns one source to multiple controls.");

        seen[(size_t) slotIndex] = true;
        bindings[(size_t) slotIndex] = b;
    }

    // A missing profile means custom (2). Loose values clamp into range, so "7" gives 2 and -1
    // gives 0.
    const int kindValue = tree.hasProperty (ids::profile) ? clampedLooseInteger (tree[ids::profile], 0, 2) : 2;
    auto newName = tree.hasProperty (ids::name) ? nameText (tree[ids::name]).substring (0, maxProfileNameLength)
                                                : juce::String ("Custom controller");

    if (newName.isEmpty())
        newName = "Custom controller";

    {
        // Every check has passed by now and nothing below fails, so a refused record leaves the
        // name, bindings and status untouched.
        const juce::SpinLock::ScopedLockType lock (nameLock);
        profileName = newName;
    }

    // Any learn in progress ends before the new table is published.
    learnSlot.store (-1, release);
    // The wait entry always opens the section, so the result needs no check.
    publishAll (bindings, (ProfileKind) kindValue, WriteSection::Entry::wait);
    setStatus (Status::loaded);
    return juce::Result::ok();
}
} // namespace instruments
