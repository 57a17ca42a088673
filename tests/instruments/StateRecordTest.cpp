/*
 * Tests how a ControllerMap saves and restores its state as a ValueTree record. goodRecord builds
 * a known-valid custom record, and small Mutation lambdas damage one copy of it per case.
 * restoreState must then accept the record or reject it with an exact message, and a rejection
 * must leave the map's bindings, learn and status untouched. throughXml sends records through XML
 * text the way the host stores them, so every value comes back as a string. RecordMutator adds
 * seeded random damage to check that acceptance and rejection stay all-or-nothing.
 */
#include "ControllerTestSupport.h"

#include <functional>

namespace instruments::test
{
namespace
{
using Mutation = std::function<void (juce::ValueTree&)>;

/** A custom mapping that uses every kind of field value. */
void setUpCustomMapping (ControllerMap& map)
{
    // These are fatal assertions inside a void helper, so a failure returns only from this
    // function. Callers that go on after it run with a partly set-up map.
    ASSERT_TRUE (map.setBinding (0, noteSource (10, 36)).wasOk());
    ASSERT_TRUE (map.setBinding (3, ccSource (2, 20)).wasOk());
    ASSERT_TRUE (map.setBinding (8, ccSource (1, 24, 1, false)).wasOk());
    ASSERT_TRUE (map.setBinding (14, ccSource (16, 119, 3, true)).wasOk());
    ASSERT_TRUE (map.setBinding (16, ccSource (1, 1, 0, false)).wasOk());
    // The brace list sets the binding's fields directly instead of going through noteSource or
    // ccSource.
    ASSERT_TRUE (map.setBinding (5, { 0, 7, 99, 2, false }).wasOk());
}

// Each call builds a fresh map and record, so every case's mutation damages its own copy. The
// cases rely on child 0 being note 36 on channel 10 and child 3 being controller 20 on channel 2.
juce::ValueTree goodRecord()
{
    ControllerMap source ("Starlyre", true, juce::File());
    setUpCustomMapping (source);
    return source.state();
}

/** XML, as the host stores it: every value comes back as a string. */
juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    // Writing to text and parsing back turns each property into a string, for example version 1
    // into "1". If parsing fails, an invalid tree is returned and restoreState is left to reject
    // it.
    const auto text = tree.createXml()->toString();
    const auto xml = juce::parseXML (text);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

/** XML holds text; a record carrying an array or an object can only be handed over directly. */
bool xmlCanHold (const juce::ValueTree& tree)
{
    // The check recurses into the children. The fuzz test sends a record through XML only when
    // this returns true.
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto& value = tree[tree.getPropertyName (i)]; value.isArray() || value.isObject())
            return false;

    for (const auto& child : tree)
        if (! xmlCanHold (child))
            return false;

    return true;
}

juce::ValueTree withType (const juce::ValueTree& tree, const char* type)
{
    // A ValueTree's type is fixed when it is built, so the copy takes the new type and then copies
    // every property and child, with no undo manager.
    juce::ValueTree copy (type);
    copy.copyPropertiesAndChildrenFrom (tree, nullptr);
    return copy;
}

Mutation setChild (int index, const char* property, juce::var value)
{
    // The mutation captures everything by value so it can run after this call returns. The index
    // is a child position, not the child's slot property.
    return [=] (juce::ValueTree& tree) { tree.getChild (index).setProperty (property, value, nullptr); };
}

Mutation setRoot (const char* property, juce::var value)
{
    return [=] (juce::ValueTree& tree) { tree.setProperty (property, value, nullptr); };
}

TEST (StateRecord, NewMapWritesTheGenericRecord)
{
    const auto tree = makeMap().state();

    EXPECT_TRUE (tree.hasType ("ControllerMap"));
    EXPECT_TRUE (tree["version"].isInt());
    EXPECT_EQ ((int) tree["version"], 1);
    EXPECT_EQ ((int) tree["profile"], 0);
    EXPECT_EQ (tree["name"].toString(), "Generic keyboard");
    // The 17 children are slots 0 to 16 in order, which the loop below checks through each child's
    // slot property.
    ASSERT_EQ (tree.getNumChildren(), 17);

    for (int i = 0; i < 17; ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_TRUE (child.hasType ("Binding"));
        EXPECT_EQ ((int) child["slot"], i);
        EXPECT_EQ ((int) child["kind"], 0);
        EXPECT_EQ ((int) child["channel"], 1);
        EXPECT_EQ ((int) child["number"], 0);
        EXPECT_EQ ((int) child["mode"], 0);
        // The pickup field is written as a bool, while every other binding field is written as an
        // int.
        EXPECT_TRUE (child["pickup"].isBool());
        EXPECT_TRUE ((bool) child["pickup"]);
    }
}

TEST (StateRecord, XmlRoundTripRestoresEverything)
{
    auto custom = makeMap();
    setUpCustomMapping (custom);
    auto akai = makeMap();
    akai.selectAkai();
    auto named = makeMap();
    // A non-ASCII name is restored here so the loop also checks that names survive the XML round
    // trip.
    auto namedRecord = goodRecord();
    namedRecord.setProperty ("name", juce::String::fromUTF8 ("Stage rig \xc3\xa9"), nullptr);
    ASSERT_TRUE (named.restoreState (namedRecord).wasOk());

    for (const auto* source : { &custom, &akai, &named })
    {
        auto restored = makeMap();
        // The learn is started before the restore so the test can see that a successful restore
        // ends it, giving learning slot -1.
        restored.beginLearn (4);
        const auto result = restored.restoreState (throughXml (source->state()));

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (mappingText (restored), mappingText (*source));
        EXPECT_EQ (restored.profileKind(), source->profileKind());
        EXPECT_EQ (restored.learningSlot(), -1);
        EXPECT_EQ (restored.statusText(), "Controller profile loaded. Sound presets will preserve these assignments.");
    }

    EXPECT_EQ (custom.profileDisplayName(), "Custom controller");
}

//==============================================================================
struct InvalidRecord
{
    const char* name;
    Mutation mutate;
    const char* message;
    // When this is false, the map is built without a strum-plate slot. That makes the unchanged
    // 17-slot goodRecord invalid for it.
    bool strumSlot = true;
};

// These are the exact messages restoreState returns. Each InvalidRecord case expects one of them.
const char* const badVersion = "Unsupported controller profile version.";
const char* const badCount = "Controller profile must contain all 17 binding slots.";
const char* const badRecord = "Invalid controller binding record.";
const char* const missingField = "A controller binding is missing a required field.";
const char* const nonInteger = "A controller binding has a non-integer field.";
const char* const badPickup = "Invalid pickup setting.";
const char* const badSlot = "Duplicate or invalid controller slot.";
const char* const badSource = "Invalid source, channel, controller number or encoding.";
const char* const sharedSource = "Controller profile assigns one source to multiple controls.";

// GoogleTest uses this to print a parameter in failure output by its name instead of as raw bytes.
void PrintTo (const InvalidRecord& c, std::ostream* out)
{
    *out << c.name;
}

class RestoreRejects : public ::testing::TestWithParam<InvalidRecord>
{
};

TEST_P (RestoreRejects, WithItsMessageAndChangesNothing)
{
    const auto& c = GetParam();
    ControllerMap map ("Starlyre", c.strumSlot, juce::File());
    map.selectAkai();
    // The map starts as Akai with a learn running on slot 9, so a rejection has three things it
    // must leave unchanged: bindings, learn slot and status.
    map.beginLearn (9);
    const auto before = mappingText (map);

    // Each damaged record is tried twice, as written and with every value turned into a string.
    // The same message is expected both ways.
    for (const bool viaXml : { false, true })
    {
        auto record = goodRecord();
        c.mutate (record);
        const auto result = map.restoreState (viaXml ? throughXml (record) : record);

        EXPECT_EQ (result.getErrorMessage(), c.message) << (viaXml ? "through XML" : "as written");
        EXPECT_EQ (mappingText (map), before);
        EXPECT_EQ (map.learningSlot(), 9);
        EXPECT_EQ (map.status(), Status::learning);
    }
}

// The final lambda names each instantiated test after the case's name field.
INSTANTIATE_TEST_SUITE_P (
    StateRecord,
    RestoreRejects,
    ::testing::Values (
        InvalidRecord { "OtherType", [] (auto& tree) { tree = withType (tree, "ControllerProfile"); }, badVersion },
        InvalidRecord { "VersionTwo", setRoot ("version", "2"), badVersion },
        InvalidRecord { "VersionWithFraction", setRoot ("version", "1.0"), badVersion },
        InvalidRecord { "VersionWithLeadingZero", setRoot ("version", "01"), badVersion },
        InvalidRecord { "VersionMissing", [] (auto& tree) { tree.removeProperty ("version", nullptr); }, badVersion },
        InvalidRecord { "SixteenChildren", [] (auto& tree) { tree.removeChild (16, nullptr); }, badCount },
        InvalidRecord { "EighteenChildren", [] (auto& tree) { tree.appendChild (tree.getChild (0).createCopy(), nullptr); },
                        badCount },
        InvalidRecord { "CountCheckedBeforeChildren",
                        [] (auto& tree)
                        {
                            // The result is 16 children, one of them of the wrong type. Expecting
                            // badCount shows that the count is checked before the children's
                            // types.
                            tree.removeChild (0, nullptr);
                            tree.addChild (juce::ValueTree ("Slot"), 0, nullptr);
                            tree.removeChild (16, nullptr);
                        },
                        badCount },
        InvalidRecord { "ChildOfAnotherType",
                        [] (auto& tree)
                        {
                            tree.removeChild (4, nullptr);
                            // There are still 17 children, so only the child-type check can fail
                            // here.
                            tree.addChild (juce::ValueTree ("Bind"), 4, nullptr);
                        },
                        badRecord },
        InvalidRecord { "MissingMode", [] (auto& tree) { tree.getChild (2).removeProperty ("mode", nullptr); }, missingField },
        InvalidRecord { "MissingPickup", [] (auto& tree) { tree.getChild (16).removeProperty ("pickup", nullptr); },
                        missingField },
        InvalidRecord { "ChannelWithLeadingZero", setChild (0, "channel", "01"), nonInteger },
        InvalidRecord { "NumberWithFraction", setChild (0, "number", 36.5), nonInteger },
        InvalidRecord { "EmptyKind", setChild (1, "kind", ""), nonInteger },
        InvalidRecord { "SlotOutside32Bits", setChild (1, "slot", "4294967297"), nonInteger },
        InvalidRecord { "PickupTwo", setChild (3, "pickup", 2), badPickup },
        InvalidRecord { "PickupAsWord", setChild (3, "pickup", "true"), badPickup },
        InvalidRecord { "PickupAsFraction", setChild (3, "pickup", 1.0), badPickup },
        InvalidRecord { "SlotTwice", setChild (4, "slot", 3), badSlot },
        InvalidRecord { "SlotSeventeen", setChild (4, "slot", 17), badSlot },
        InvalidRecord { "SlotNegative", setChild (4, "slot", -1), badSlot },
        InvalidRecord { "KnobWithNote",
                        [] (auto& tree)
                        {
                            // A note source is given to child 9, which the test expects to be
                            // refused as an invalid source for that slot.
                            setChild (9, "kind", 1) (tree);
                            setChild (9, "number", 60) (tree);
                        },
                        badSource },
        InvalidRecord { "ActionWithSustainPedal",
                        [] (auto& tree)
                        {
                            // Child 3 is controller 20 on channel 2 in goodRecord, and changing
                            // only its number to 64 makes it invalid.
                            setChild (3, "number", 64) (tree);
                        },
                        badSource },
        InvalidRecord { "UnassignedOnChannelZero", setChild (6, "channel", 0), badSource },
        InvalidRecord { "UnassignedStrumPlateWithRelativeFormat",
                        [] (auto& tree)
                        {
                            // An unassigned strum plate with a non-zero mode is still rejected, so
                            // unassigned bindings have their fields checked too.
                            setChild (16, "kind", 0) (tree);
                            setChild (16, "mode", 1) (tree);
                        },
                        badSource },
        InvalidRecord { "FormatFour", setChild (8, "mode", 4), badSource },
        InvalidRecord { "NumberAbove127", setChild (14, "number", 128), badSource },
        InvalidRecord { "KindThree", setChild (7, "kind", 3), badSource },
        InvalidRecord { "StrumPlateOnAMapWithoutOne", [] (auto&) {}, badSource, false },
        InvalidRecord { "OneNoteForTwoActions",
                        [] (auto& tree)
                        {
                            // This gives child 6 the same note and channel as child 0, so one
                            // source would drive two controls.
                            setChild (6, "kind", 1) (tree);
                            setChild (6, "channel", 10) (tree);
                            setChild (6, "number", 36) (tree);
                        },
                        sharedSource }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (StateRecord, LooseButValidRecordsAreAccepted)
{
    struct Case
    {
        const char* name;
        Mutation mutate;
        ProfileKind kind;
        juce::String displayName;
    };

    // A 100-character name, expected back cut to its first 80 characters.
    const juce::String hundred = juce::String::repeatedString ("abcdefghij", 10);

    const Case cases[] = {
        { "no profile", [] (auto& tree) { tree.removeProperty ("profile", nullptr); }, ProfileKind::custom,
          "Custom controller" },
        { "no name", [] (auto& tree) { tree.removeProperty ("name", nullptr); }, ProfileKind::custom, "Custom controller" },
        { "empty name", setRoot ("name", ""), ProfileKind::custom, "Custom controller" },
        { "long name", setRoot ("name", hundred), ProfileKind::custom, hundred.substring (0, 80) },
        { "array as name", setRoot ("name", juce::Array<juce::var> { 1, 2 }), ProfileKind::custom,
          "Custom controller" },
        { "profile above range", setRoot ("profile", "7"), ProfileKind::custom, "Custom controller" },
        { "profile below range", setRoot ("profile", -3), ProfileKind::generic, "Generic keyboard" },
        { "profile as word", setRoot ("profile", "banana"), ProfileKind::generic, "Generic keyboard" },
        { "profile not a number", setRoot ("profile", std::numeric_limits<double>::quiet_NaN()),
          ProfileKind::generic, "Generic keyboard" },
        { "akai profile", setRoot ("profile", 1), ProfileKind::akai, "Akai MPK mini IV" },
        { "version as text", setRoot ("version", "1"), ProfileKind::custom, "Custom controller" },
        { "pickup as numbers",
          [] (auto& tree)
          {
              setChild (0, "pickup", "1") (tree);
              setChild (8, "pickup", "0") (tree);
              // Numbers and numeric strings 0 and 1 are both accepted as pickup values, unlike 2,
              // "true" or 1.0 in the rejected cases.
              setChild (1, "pickup", 0) (tree);
              setChild (2, "pickup", 1) (tree);
          },
          ProfileKind::custom, "Custom controller" },
        { "children in any order",
          [] (auto& tree)
          {
              // Each pass moves the current last child to position i: [0..16] becomes [16,0..15],
              // then [16,15,0..14], and so on. The children end up in reverse slot order.
              for (int i = 0; i < 16; ++i)
                  tree.moveChild (16, i, nullptr);
          },
          ProfileKind::custom, "Custom controller" },
        { "unassigned children share fields",
          [] (auto& tree)
          {
              // Slots 1 and 2 are unassigned in goodRecord, so giving them the same channel and
              // number as slot 0 must not count as a shared source.
              for (const int i : { 1, 2 })
              {
                  setChild (i, "channel", 10) (tree);
                  setChild (i, "number", 36) (tree);
              }
          },
          ProfileKind::custom, "Custom controller" },
    };

    for (const auto& c : cases)
    {
        auto record = goodRecord();
        c.mutate (record);
        auto map = makeMap();
        const auto result = map.restoreState (record);

        ASSERT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (map.profileKind(), c.kind) << c.name;
        EXPECT_EQ (map.profileDisplayName(), c.displayName) << c.name;
        // After every loose case, these checks confirm that two known bindings still came through.
        EXPECT_EQ (map.binding (0), noteSource (10, 36)) << c.name;
        EXPECT_EQ (map.binding (8), ccSource (1, 24, 1, false)) << c.name;
        expectConsistentMapping (map);
    }
}

TEST (StateRecord, IntegerProperty)
{
    // Only int32-range integers and canonical decimal strings count as integers. Leading zeros,
    // signs other than a single leading minus, spaces, "-0", whole doubles, bools, void, arrays
    // and objects all fail.
    const std::pair<juce::var, bool> cases[] = {
        { 7, true },
        { -3, true },
        { (juce::int64) 2147483647, true },
        { (juce::int64) -2147483648LL, true },
        { (juce::int64) 2147483648LL, false },
        { (juce::int64) -2147483649LL, false },
        { "7", true },
        { "0", true },
        { "-3", true },
        { "-2147483648", true },
        { "2147483647", true },
        { "2147483648", false },
        { "99999999999999999999", false },
        { "07", false },
        { "+7", false },
        { " 7", false },
        { "7 ", false },
        { "7.0", false },
        { "-0", false },
        { "-", false },
        { "", false },
        { juce::String::fromUTF8 ("\xd9\xa3"), false },
        { 7.0, false },
        { true, false },
        { juce::var(), false },
        { juce::Array<juce::var> { 1 }, false },
        { new juce::DynamicObject(), false },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (ControllerMap::integerProperty (value), expected) << value.toString();
}

//==============================================================================
/** Random damage to a valid record: wrong types, missing or extra parts, odd numbers. */
class RecordMutator
{
public:
    explicit RecordMutator (int seed) : random (seed) {}

    void mutate (juce::ValueTree& record)
    {
        // Each record gets between 1 and 3 mutations.
        const int count = 1 + random.nextInt (3);

        for (int i = 0; i < count; ++i)
            mutateOnce (record);
    }

private:
    // Root and binding property names share one list, so a mutation can put a binding field on the
    // root or a root field on a child.
    static constexpr const char* properties[] = { "version", "profile", "name", "slot", "kind",
                                                  "channel", "number",  "mode", "pickup" };

    juce::var randomValue()
    {
        // nextInt(9) gives 0 to 8, and 8 falls to the default, a void var. The range
        // nextInt(140)-5 gives -5 to 134, which reaches past the valid channel and number limits.
        switch (random.nextInt (9))
        {
            case 0: return random.nextInt (140) - 5;
            case 1: return random.nextInt (2);
            case 2: return juce::String (random.nextInt (140) - 5);
            case 3: return random.nextBool();
            case 4: return (juce::int64) random.nextInt64();
            case 5: return random.nextDouble() * 200.0 - 50.0;
            case 6:
            {
                const char* texts[] = { "", "01", "-0", "1.0", "x", "true", "2147483648", "-2147483648", " 3" };
                return texts[random.nextInt (9)];
            }
            case 7: return juce::Array<juce::var> { 1, "2" };
            default: return {};
        }
    }

    juce::ValueTree randomNode (juce::ValueTree& record)
    {
        // The index can equal the child count, which picks the root, so the root and each child
        // are equally likely.
        const int index = random.nextInt (record.getNumChildren() + 1);
        return index == record.getNumChildren() ? record : record.getChild (index);
    }

    void mutateOnce (juce::ValueTree& record)
    {
        const auto property = juce::Identifier (properties[random.nextInt (9)]);

        // Cases 0 and 1 both set a property, so setting happens twice as often as each of the
        // other kinds of damage.
        switch (random.nextInt (6))
        {
            case 0:
            case 1:
                randomNode (record).setProperty (property, randomValue(), nullptr);
                break;
            case 2:
                randomNode (record).removeProperty (property, nullptr);
                break;
            case 3:
                if (record.getNumChildren() > 0)
                    record.removeChild (random.nextInt (record.getNumChildren()), nullptr);
                break;
            case 4:
                if (record.getNumChildren() > 0)
                    record.appendChild (record.getChild (random.nextInt (record.getNumChildren())).createCopy(), nullptr);
                break;
            default:
                // A move needs at least two children. It only reorders them, so the record can
                // stay valid.
                if (record.getNumChildren() > 1)
                    record.moveChild (0, random.nextInt (record.getNumChildren()), nullptr);
                break;
        }
    }

    juce::Random random;
};

TEST (StateRecord, DamagedRecordsNeverHalfApply)
{
    // The seed is fixed so that any failing round can be reproduced.
    RecordMutator mutator (1234);
    int accepted = 0;

    for (int round = 0; round < 2000; ++round)
    {
        // Rounds alternate between maps with and without a strum-plate slot.
        auto map = makeMap (round % 2 == 0);
        map.selectAkai();
        const auto before = mappingText (map);

        auto record = goodRecord();
        mutator.mutate (record);
        // Every third round goes through XML, but only when the record holds no arrays or objects.
        const auto result = map.restoreState (round % 3 == 0 && xmlCanHold (record) ? throughXml (record) : record);

        if (result.failed())
        {
            ASSERT_EQ (mappingText (map), before) << result.getErrorMessage();
            // No learn was started, so a failed restore must leave the status idle.
            ASSERT_EQ (map.status(), Status::idle);
            continue;
        }

        ++accepted;
        expectConsistentMapping (map);

        // Whatever was accepted is itself a valid record.
        auto copy = makeMap (round % 2 == 0);
        // Loading the accepted state into a fresh map of the same shape must succeed and give the
        // same mapping.
        ASSERT_TRUE (copy.restoreState (map.state()).wasOk());
        ASSERT_EQ (mappingText (copy), mappingText (map));
    }

    // The damage is mild enough that some records stay valid: both paths ran.
    EXPECT_GT (accepted, 0);
}
} // namespace
} // namespace instruments::test
