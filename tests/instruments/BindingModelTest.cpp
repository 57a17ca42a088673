/*
 * Checks the message-side rules of ControllerMap: the state of a new map, the bit layout of a
 * packed Binding, which slots and sources setBinding accepts, duplicate refusal, clearing,
 * conflict and slot texts, the learn state machine and the two built-in profiles. Each test builds
 * its own map with makeMap and reads it back through binding, sourceText, status and statusText.
 * mappingText captures the whole table, so a refused call can be shown to change nothing. Bindings
 * are written as { kind, channel, number, mode, pickup }: kind 1 is what noteSource builds and
 * kind 2 is what ccSource builds.
 */
#include "ControllerTestSupport.h"

namespace instruments::test
{
namespace
{
// Error text setBinding returns for a slot outside the map; a slot inside it with an unusable
// source gets invalidSource instead.
const char* const invalidTarget = "Invalid controller target.";
const char* const invalidSource =
    "Use a valid note/CC and channel. CC64 and CC120-127 are reserved; knobs and the strum plate use CC messages.";
// Status text of a map with no learn running and the generic profile; LearnStateMachine expects it
// again after selectGeneric.
const char* const idleGenericText = "Normal keyboard notes work immediately. Learn pads or knobs only if you want them.";

TEST (BindingModel, NewMapIsGenericAndUnassigned)
{
    auto map = makeMap();

    EXPECT_EQ (map.status(), Status::idle);
    EXPECT_EQ (map.profileKind(), ProfileKind::generic);
    EXPECT_EQ (map.statusText(), idleGenericText);
    EXPECT_EQ (map.profileDisplayName(), "Generic keyboard");
    EXPECT_EQ (map.learningSlot(), -1);

    // Runs from -1 up to slotCount itself, both outside the slots, so reads out of range must also
    // answer with the unassigned values.
    for (int slot = -1; slot <= ControllerMap::slotCount; ++slot)
    {
        EXPECT_EQ (map.sourceText (slot), "Unassigned");
        EXPECT_EQ (map.binding (slot), Binding {});
        EXPECT_EQ (map.conflictText (slot), "");
    }
}

TEST (BindingModel, PackedWordLayout)
{
    struct Case
    {
        Binding binding;
        uint32_t word;
    };

    // Layout traced from the cases: kind in bits 0-1, channel minus one in bits 2-5, number in
    // bits 6-12, mode in bits 13-14 and pickup in bit 15. A default Binding packs to 0x8000 alone,
    // so its pickup is set. The second case is 1 + (9 << 2) + (36 << 6) = 1 + 36 + 2304 = 2341,
    // with no pickup bit.
    const Case cases[] = {
        { Binding {}, 0x8000u },
        { { 1, 10, 36, 0, false }, 1u | (9u << 2) | (36u << 6) },
        { { 2, 16, 127, 3, true }, 2u | (15u << 2) | (127u << 6) | (3u << 13) | 0x8000u },
        { { 2, 1, 0, 2, false }, 2u | (2u << 13) },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.binding.pack(), c.word);
        // The round trip must rebuild every field, mode and pickup included, not only the source.
        EXPECT_EQ (Binding::unpack (c.word), c.binding);
    }
}

TEST (BindingModel, SetBindingRejectsInvalidTargetsAndSources)
{
    struct Case
    {
        bool strumSlot;
        int slot;
        Binding binding;
        const char* message;
    };

    // A map without the strum slot refuses slot 16 as a target, and every map refuses -1 and 17.
    // The other cases reach the source checks: notes on knob or strum slots, CC64 and CC120-127
    // even on action slots, a nonzero mode on the strum plate, kind 3, channel 0 or 17, number 128
    // and mode 4. The last case shows that even an unassigned kind on a knob is range-checked,
    // because its channel 0 is refused.
    const Case cases[] = {
        { false, 16, ccSource (1, 1), invalidTarget },
        { true, -1, noteSource (1, 60), invalidTarget },
        { true, 17, ccSource (1, 1), invalidTarget },
        { true, 8, noteSource (1, 60), invalidSource },
        { true, 16, noteSource (1, 60), invalidSource },
        { true, 0, ccSource (1, 64), invalidSource },
        { true, 0, ccSource (1, 121), invalidSource },
        { true, 3, ccSource (1, 120), invalidSource },
        { true, 16, ccSource (1, 1, 2), invalidSource },
        { true, 16, { 0, 1, 0, 1, true }, invalidSource },
        { true, 0, { 3, 1, 0, 0, true }, invalidSource },
        { true, 0, { 1, 0, 36, 0, true }, invalidSource },
        { true, 0, { 1, 17, 36, 0, true }, invalidSource },
        { true, 0, { 1, 1, 128, 0, true }, invalidSource },
        { true, 8, ccSource (1, 20, 4), invalidSource },
        { true, 8, { 0, 0, 0, 0, true }, invalidSource },
    };

    for (const auto& c : cases)
    {
        auto map = makeMap (c.strumSlot);
        const auto before = mappingText (map);
        // Each case uses a new map, so a refusal is checked against an untouched table and the
        // idle status.
        const auto result = map.setBinding (c.slot, c.binding);

        EXPECT_EQ (result.getErrorMessage(), c.message) << "slot " << c.slot;
        // A refused setBinding must leave both the table and the status as they were.
        EXPECT_EQ (mappingText (map), before);
        EXPECT_EQ (map.status(), Status::idle);
    }
}

TEST (BindingModel, SetBindingAcceptsValidSourcesAsCustomProfile)
{
    auto map = makeMap();

    EXPECT_TRUE (map.setBinding (0, ccSource (1, 20)).wasOk()); // actions may use controllers
    EXPECT_TRUE (map.setBinding (8, ccSource (1, 21, 3, false)).wasOk());
    EXPECT_TRUE (map.setBinding (16, ccSource (2, 1)).wasOk());
    EXPECT_TRUE (map.setBinding (5, { 0, 4, 9, 2, false }).wasOk()); // unassigned keeps its fields

    // Slot 8 keeps mode 3 and pickup off exactly as they were passed.
    EXPECT_EQ (map.binding (8), ccSource (1, 21, 3, false));
    EXPECT_EQ (map.binding (5), (Binding { 0, 4, 9, 2, false }));
    EXPECT_EQ (map.profileKind(), ProfileKind::custom);
    EXPECT_EQ (map.status(), Status::loaded);
    EXPECT_EQ (map.statusText(), "Controller profile loaded. Sound presets will preserve these assignments.");
}

TEST (BindingModel, DuplicateSourceIsRefusedAndNamed)
{
    auto map = makeMap();
    ASSERT_TRUE (map.setBinding (0, noteSource (10, 36)).wasOk());
    const auto before = mappingText (map);

    // Same kind, channel and number as the binding on slot 0: refused, and both messages name the
    // holder by its slot name.
    const auto result = map.setBinding (3, noteSource (10, 36));

    EXPECT_EQ (result.getErrorMessage(), "That MIDI source is already assigned to Action 1");
    EXPECT_EQ (map.status(), Status::duplicate);
    EXPECT_EQ (map.statusText(), "That MIDI source already controls Action 1. Choose another source or clear it first.");
    // The refusal sets the duplicate status but leaves the table untouched.
    EXPECT_EQ (mappingText (map), before);

    // Mode and pickup do not make a different source; channel and kind do.
    EXPECT_FALSE (map.setBinding (4, { 1, 10, 36, 2, false }).wasOk());
    EXPECT_TRUE (map.setBinding (3, noteSource (11, 36)).wasOk());
    EXPECT_TRUE (map.setBinding (4, ccSource (10, 36)).wasOk());

    // Changing only the format of a bound knob is not a clash with itself.
    ASSERT_TRUE (map.setBinding (9, ccSource (1, 30)).wasOk());
    // Slot 9 already holds CC 30 on channel 1, so the duplicate search must skip the slot being
    // edited, and the edit reports loaded.
    EXPECT_TRUE (map.setBinding (9, ccSource (1, 30, 2, false)).wasOk());
    EXPECT_EQ (map.status(), Status::loaded);
}

TEST (BindingModel, ClearBindingResetsFormatAndEndsItsLearn)
{
    auto map = makeMap();
    ASSERT_TRUE (map.setBinding (10, ccSource (3, 30, 2, false)).wasOk());
    // The learn is open on the same slot that is about to be cleared.
    map.beginLearn (10);

    // Clearing restores the default Binding: mode 2 and pickup off are gone, and pickup is back
    // on.
    map.clearBinding (10);

    EXPECT_EQ (map.binding (10), Binding {});
    EXPECT_EQ (map.learningSlot(), -1);
    EXPECT_EQ (map.statusText(), "Assignment cleared.");

    // Clearing one slot of a built-in profile makes it a custom one.
    map.selectAkai();
    map.beginLearn (2);
    // Slot 2 is learning while slot 0 is cleared.
    map.clearBinding (0);
    EXPECT_EQ (map.binding (0), Binding {});
    EXPECT_EQ (map.binding (1), (Binding { 1, 10, 37, 0, true }));
    EXPECT_EQ (map.profileKind(), ProfileKind::custom);
    EXPECT_EQ (map.learningSlot(), 2); // another slot's learn goes on
}

TEST (BindingModel, ConflictTexts)
{
    auto map = makeMap();
    ASSERT_TRUE (map.setBinding (0, noteSource (10, 36)).wasOk());
    ASSERT_TRUE (map.setBinding (8, ccSource (1, 24)).wasOk());

    // A note source on an action slot warns about keyboard clashes; a controller source on a knob
    // gets no text.
    EXPECT_EQ (map.conflictText (0), "A key sending this same channel and note will trigger this action. Use a separate "
                                     "pad channel or reserved notes.");
    EXPECT_EQ (map.conflictText (8), "");
    // sourceText puts two spaces on each side of the slash.
    EXPECT_EQ (map.sourceText (0), "Note 36  /  Ch 10");
    EXPECT_EQ (map.sourceText (8), "CC 24  /  Ch 1");

    // Unvalidated publication can still hold a clash; the text names the other slot.
    Bindings table {};
    table[2] = ccSource (1, 24);
    table[12] = ccSource (1, 24);
    map.replaceBindings (table, 2);
    EXPECT_EQ (map.conflictText (12), "Also assigned to Action 3. Clear one assignment.");
    EXPECT_EQ (map.conflictText (2), "Also assigned to Knob 5. Clear one assignment.");
}

TEST (BindingModel, SlotNames)
{
    // Names count from one within their group: slots 0-7 are actions, 8-15 are knobs and 16 is the
    // strum plate; anything else falls back to a generic phrase.
    const std::pair<int, const char*> cases[] = { { 0, "Action 1" }, { 7, "Action 8" },      { 8, "Knob 1" },
                                                  { 12, "Knob 5" },  { 15, "Knob 8" },        { 16, "Strum plate" },
                                                  { 17, "the selected control" }, { -1, "the selected control" } };

    for (const auto& [slot, name] : cases)
        EXPECT_EQ (ControllerMap::slotName (slot), name);
}

TEST (BindingModel, LearnStateMachine)
{
    auto map = makeMap (false);

    map.beginLearn (2);
    EXPECT_EQ (map.learningSlot(), 2);
    EXPECT_EQ (map.statusText(), "Move the control for Action 3.");

    map.beginLearn (12);
    EXPECT_EQ (map.learningSlot(), 12);
    EXPECT_EQ (map.statusText(), "Move the control for Knob 5.");

    // A learn request for a slot outside the map is ignored and leaves the open learn on slot 12.
    map.beginLearn (16); // not a slot of this map
    map.beginLearn (-1);
    EXPECT_EQ (map.learningSlot(), 12);

    map.cancelLearn();
    EXPECT_EQ (map.learningSlot(), -1);
    EXPECT_EQ (map.statusText(), "MIDI Learn cancelled.");

    // Selecting either built-in profile closes an open learn and replaces its status text with the
    // profile's own.
    map.beginLearn (4);
    map.selectGeneric();
    EXPECT_EQ (map.learningSlot(), -1);
    EXPECT_EQ (map.statusText(), idleGenericText);

    map.beginLearn (4);
    map.selectAkai();
    EXPECT_EQ (map.learningSlot(), -1);
    EXPECT_EQ (map.statusText(), "Controller ready. Use momentary pads with Note Repeat off.");
}

TEST (BindingModel, BuiltInProfiles)
{
    // Runs with and without the strum slot; only slot 16 differs between the two runs.
    for (const bool strumSlot : { true, false })
    {
        auto map = makeMap (strumSlot);
        map.selectAkai();

        EXPECT_EQ (map.profileKind(), ProfileKind::akai);
        EXPECT_EQ (map.profileDisplayName(), "Akai MPK mini IV");
        // Akai layout: actions are notes 36-43 on channel 10 and knobs are CC 24-31 on channel 1,
        // all with pickup; the strum plate, when present, is CC 1 on channel 1 without pickup.
        EXPECT_EQ (map.binding (0), (Binding { 1, 10, 36, 0, true }));
        EXPECT_EQ (map.binding (7), (Binding { 1, 10, 43, 0, true }));
        EXPECT_EQ (map.binding (8), (Binding { 2, 1, 24, 0, true }));
        EXPECT_EQ (map.binding (15), (Binding { 2, 1, 31, 0, true }));
        EXPECT_EQ (map.binding (16), strumSlot ? (Binding { 2, 1, 1, 0, false }) : Binding {});
        expectConsistentMapping (map);

        map.selectGeneric();
        // Switching back to generic clears every slot.
        for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
            EXPECT_EQ (map.binding (slot), Binding {});
        EXPECT_EQ (map.profileKind(), ProfileKind::generic);
    }
}
} // namespace
} // namespace instruments::test
