/*
 * Checks the audio side of ControllerMap: how handleMidi sorts each message into a Match (action,
 * knob, strum, consumed or pass), how a learn captures a source from live input, and how held
 * presses and pending releases are tracked and cleared. It also checks how macroValue turns raw
 * knob values into parameter values for each format and pickup setting. Bindings set on the
 * message side reach handleMidi only after refreshSnapshot, so the fixtures refresh after every
 * bind. The legacy tests at the end check the table applyLegacy installs and what it drops.
 */
#include "ControllerTestSupport.h"

#include <cmath>

namespace instruments::test
{
namespace
{
/** A map on the audio side: bindings set on the message side, then one block's refresh. */
class ControllerInput : public ::testing::Test
{
protected:
    // Refreshes at once so the next send sees the binding; a refused binding fails the test here.
    void bind (int slot, const Binding& b)
    {
        ASSERT_TRUE (map.setBinding (slot, b).wasOk()) << "slot " << slot;
        map.refreshSnapshot();
    }

    // keyboardHoldsNote tells handleMidi whether the keyboard still holds the note, which decides
    // where an unclaimed note-off goes.
    ControllerMap::Match send (const juce::MidiMessage& message, bool keyboardHoldsNote = false)
    {
        return map.handleMidi (message, keyboardHoldsNote);
    }

    void expectMatch (const juce::MidiMessage& message, MatchKind kind, int index = 0, int value = 0,
                      bool keyboardHoldsNote = false)
    {
        const auto m = send (message, keyboardHoldsNote);
        EXPECT_EQ (m.kind, kind) << message.getDescription();
        EXPECT_EQ (m.index, index) << message.getDescription();
        EXPECT_EQ (m.value, value) << message.getDescription();
    }

    ControllerMap map { "Starlyre", true, juce::File() };
};

TEST_F (ControllerInput, PadPressRepeatAndRelease)
{
    bind (0, noteSource (10, 36));

    // The first press fires with its velocity as the value. A second note-on while latched and the
    // release are swallowed, and the same note on channel 1 is not the pad's source, so it passes.
    expectMatch (noteOn (10, 36, 100), MatchKind::action, 0, 100);
    expectMatch (noteOn (10, 36, 90), MatchKind::consumed);
    expectMatch (noteOff (10, 36), MatchKind::consumed);
    expectMatch (noteOn (1, 36), MatchKind::pass);
}

TEST_F (ControllerInput, NoteOnWithVelocityZeroIsARelease)
{
    bind (0, noteSource (10, 36));

    expectMatch (noteOn (10, 36, 80), MatchKind::action, 0, 80);
    // 0x99 is a note-on on channel 10; with velocity 0 it counts as the pad's release, so the next
    // press fires again.
    expectMatch (juce::MidiMessage (0x99, 36, 0), MatchKind::consumed);
    expectMatch (noteOn (10, 36, 70), MatchKind::action, 0, 70);
}

TEST_F (ControllerInput, UntakenNoteOffOfAPadNoteGoesToTheKeyboardOnlyWhenItHoldsTheKey)
{
    bind (0, noteSource (1, 60));

    // No latch is held for the pad, so its note-off goes to the keyboard when the keyboard holds
    // note 60 and is swallowed otherwise.
    expectMatch (noteOff (1, 60), MatchKind::pass, 0, 0, true);
    expectMatch (noteOff (1, 60), MatchKind::consumed, 0, 0, false);
}

TEST_F (ControllerInput, MalformedMessagesPassUntouched)
{
    bind (0, noteSource (1, 36));
    const juce::uint8 highData[] = { 0x90, 36, 200 };
    const juce::uint8 highNumber[] = { 0xb0, 130, 100 };

    // A data byte of 200, a controller number of 130 and a two-byte note-on all pass. So do
    // message types no slot uses, even where their numbers equal the bound note 36.
    expectMatch (juce::MidiMessage (highData, 3), MatchKind::pass);
    expectMatch (juce::MidiMessage (highNumber, 3), MatchKind::pass);
    expectMatch (truncatedMessage (0x90, 36), MatchKind::pass);
    expectMatch (juce::MidiMessage::pitchWheel (1, 100), MatchKind::pass);
    expectMatch (juce::MidiMessage::programChange (1, 36), MatchKind::pass);
    expectMatch (juce::MidiMessage::aftertouchChange (1, 36, 100), MatchKind::pass);
    expectMatch (juce::MidiMessage::createSysExMessage ("\x90\x24\x64", 3), MatchKind::pass);
}

TEST_F (ControllerInput, ControllerButtonFiresOncePerPress)
{
    bind (7, ccSource (1, 20));

    // The first 127 fires. A repeat at 127 and the 0 that releases are swallowed, and 100 after
    // the release fires again.
    expectMatch (controller (1, 20, 127), MatchKind::action, 7, 127);
    expectMatch (controller (1, 20, 127), MatchKind::consumed);
    expectMatch (controller (1, 20, 0), MatchKind::consumed);
    expectMatch (controller (1, 20, 100), MatchKind::action, 7, 100);
}

TEST_F (ControllerInput, KnobsAndStrumPlateReportTheirValue)
{
    bind (9, ccSource (2, 21));
    bind (16, ccSource (2, 1));

    // Slot 9 is knob index 1 and the strum plate is index 0; both report the raw controller value,
    // and the same number on channel 3 passes.
    expectMatch (controller (2, 21, 0), MatchKind::knob, 1, 0);
    expectMatch (controller (2, 21, 127), MatchKind::knob, 1, 127);
    expectMatch (controller (2, 1, 64), MatchKind::strum, 0, 64);
    expectMatch (controller (3, 1, 64), MatchKind::pass);
}

TEST_F (ControllerInput, StrumSlotOfAMapWithoutOneNeverMatches)
{
    ControllerMap small ("Starlyre", false, juce::File());
    Bindings table {};
    table[16] = ccSource (1, 1);
    // replaceBindings skips validation, so slot 16 holds a source on a map that has no strum slot;
    // handleMidi must still ignore it.
    small.replaceBindings (table, 2); // unvalidated on purpose
    small.refreshSnapshot();

    EXPECT_EQ (small.handleMidi (controller (1, 1, 64), false).kind, MatchKind::pass);
}

TEST_F (ControllerInput, BindingsReachTheAudioSideOnlyAtTheNextRefresh)
{
    ASSERT_TRUE (map.setBinding (0, noteSource (10, 36)).wasOk());
    // Before a refresh, the audio side still sees the empty snapshot.
    expectMatch (noteOn (10, 36), MatchKind::pass);

    map.refreshSnapshot();
    expectMatch (noteOn (10, 37), MatchKind::pass);
    expectMatch (noteOn (10, 36), MatchKind::action, 0, 100);
}

TEST_F (ControllerInput, LearnCapturesTheNextPressNotAHeldKeysRelease)
{
    expectMatch (noteOn (1, 60), MatchKind::pass); // a key held before the learn
    map.beginLearn (2);

    // The release of a key held before the learn opened is not a press, so it passes and the learn
    // stays open.
    expectMatch (noteOff (1, 60), MatchKind::pass, 0, 0, true);
    EXPECT_EQ (map.learningSlot(), 2);

    // The capture writes the binding on the message side, ends the learn and marks the profile
    // custom.
    expectMatch (noteOn (1, 62), MatchKind::consumed);
    EXPECT_EQ (map.binding (2), noteSource (1, 62));
    EXPECT_EQ (map.learningSlot(), -1);
    EXPECT_EQ (map.profileKind(), ProfileKind::custom);
    EXPECT_EQ (map.statusText(), "Learned Action 3. Ready to play.");

    // Its own release is swallowed, and the new binding works in the same block.
    expectMatch (noteOff (1, 62), MatchKind::consumed, 0, 0, true);
    // Fires without refreshSnapshot, so the capture also reached the snapshot that handleMidi
    // reads.
    expectMatch (noteOn (1, 62, 50), MatchKind::action, 2, 50);
}

TEST_F (ControllerInput, KnobLearnIgnoresPadsAndTakesAnyControllerValue)
{
    bind (0, noteSource (10, 36));
    bind (9, ccSource (1, 30, 2, false));
    map.beginLearn (9);

    // While a knob learns, pads keep acting and plain notes pass; only a controller can be
    // captured.
    expectMatch (noteOn (10, 36), MatchKind::action, 0, 100);
    expectMatch (noteOn (1, 50), MatchKind::pass);
    EXPECT_EQ (map.learningSlot(), 9);

    // Value 0 is enough for a knob capture, unlike an action learn, which needs a press.
    expectMatch (controller (4, 70, 0), MatchKind::consumed);
    EXPECT_EQ (map.binding (9), ccSource (4, 70, 2, false)); // the slot keeps its format and pickup
    expectMatch (controller (4, 70, 5), MatchKind::knob, 1, 5);
}

TEST_F (ControllerInput, ActionLearnTakesButtonPressesOnly)
{
    map.beginLearn (5);

    // Controller value 10 and a note-off are not presses, so both pass and the learn stays open.
    expectMatch (controller (1, 40, 10), MatchKind::pass);
    expectMatch (noteOff (1, 40), MatchKind::pass, 0, 0, true);
    EXPECT_EQ (map.learningSlot(), 5);

    expectMatch (controller (1, 40, 127), MatchKind::consumed);
    EXPECT_EQ (map.binding (5), ccSource (1, 40));
    expectMatch (controller (1, 40, 0), MatchKind::consumed); // the button's release
    expectMatch (controller (1, 40, 127), MatchKind::action, 5, 127);
}

TEST_F (ControllerInput, LearnOfATakenSourceKeepsListening)
{
    bind (0, noteSource (10, 36));
    map.beginLearn (1);

    // The press matches Action 1's source, so the learn for slot 1 refuses it: the message is
    // swallowed rather than fired, and the learn stays open.
    expectMatch (noteOn (10, 36), MatchKind::consumed);
    EXPECT_EQ (map.status(), Status::duplicate);
    EXPECT_EQ (map.statusText(), "That MIDI source already controls Action 1. Choose another source or clear it first.");
    EXPECT_EQ (map.learningSlot(), 1);
    EXPECT_EQ (map.binding (1), Binding {});
    // The pad's release is swallowed as well.
    expectMatch (noteOff (10, 36), MatchKind::consumed);

    expectMatch (noteOn (10, 37), MatchKind::consumed);
    EXPECT_EQ (map.binding (1), noteSource (10, 37));
    expectConsistentMapping (map);
}

TEST_F (ControllerInput, ReservedControllersAlwaysReachTheInstrument)
{
    // CC64, 120, 121, 123 and 127 pass with or without a learn; a learn that sees one keeps
    // listening and says why in its status.
    for (const int number : { 64, 120, 121, 123, 127 })
    {
        // cancelLearn sets the cancelled status even on the first pass, when no learn is open.
        map.cancelLearn();
        expectMatch (controller (1, number, 127), MatchKind::pass);
        EXPECT_EQ (map.status(), Status::cancelled);

        map.beginLearn (8);
        expectMatch (controller (1, number, 127), MatchKind::pass);
        EXPECT_EQ (map.statusText(),
                   "CC64 and CC120-127 remain reserved for sustain and channel commands. Choose another control.");
        EXPECT_EQ (map.learningSlot(), 8);
    }
}

TEST_F (ControllerInput, CancelledLearnCapturesNothing)
{
    map.beginLearn (3);
    map.cancelLearn();

    expectMatch (noteOn (1, 60), MatchKind::pass);
    EXPECT_EQ (map.binding (3), Binding {});

    map.beginLearn (3);
    // Moving the learn drops slot 3's request.
    map.beginLearn (4); // a moved learn captures for its new slot only
    expectMatch (noteOn (1, 61), MatchKind::consumed);
    EXPECT_EQ (map.binding (3), Binding {});
    EXPECT_EQ (map.binding (4), noteSource (1, 61));
}

TEST_F (ControllerInput, ClearingPressStateForgetsHeldPads)
{
    bind (0, noteSource (10, 36));
    bind (1, noteSource (11, 36));
    bind (2, ccSource (10, 20));

    // The processor's reset: latches go, but pending releases are still swallowed.
    send (noteOn (10, 36));
    map.releaseHeldInputs();
    expectMatch (noteOn (10, 36), MatchKind::action, 0, 100);
    expectMatch (noteOff (10, 36), MatchKind::consumed, 0, 0, true);
    expectMatch (noteOff (10, 36), MatchKind::consumed, 0, 0, true);
    expectMatch (noteOff (10, 36), MatchKind::pass, 0, 0, true);

    // All notes off on channel 10 forgets that channel only.
    send (noteOn (10, 36));
    send (noteOn (11, 36));
    send (controller (10, 20, 127));
    // Channels 0 and 17 are out of range and clear nothing: channel 11's latch survives, as the
    // swallowed note-on below shows.
    map.clearChannelInputs (10);
    map.clearChannelInputs (0);
    map.clearChannelInputs (17);
    expectMatch (noteOff (10, 36), MatchKind::pass, 0, 0, true);
    // CC 20 on channel 10 was forgotten too, so 127 fires again.
    expectMatch (controller (10, 20, 127), MatchKind::action, 2, 127);
    expectMatch (noteOn (11, 36), MatchKind::consumed);

    // Preparing to play forgets everything.
    map.clearInputState();
    // clearInputState also drops channel 11's pending release.
    expectMatch (noteOff (11, 36), MatchKind::pass, 0, 0, true);
}

//==============================================================================
struct KnobCase
{
    const char* name;
    Binding binding;
    float parameter;
    std::vector<int> raws;
    std::vector<float> expected; // NAN where macroValue must refuse
};

// Prints only the case name in test output.
void PrintTo (const KnobCase& c, std::ostream* out)
{
    *out << c.name;
}

class KnobDecoding : public ::testing::TestWithParam<KnobCase>
{
};

TEST_P (KnobDecoding, FollowsFormatAndPickup)
{
    const auto& c = GetParam();
    ControllerMap map ("Starlyre", true, juce::File());
    // Slot 11 is knob index 3 for macroValue and setMacroReference.
    ASSERT_TRUE (map.setBinding (11, c.binding).wasOk());
    map.refreshSnapshot();
    float parameter = c.parameter;

    for (size_t i = 0; i < c.raws.size(); ++i)
    {
        float out = -1.0f;
        // out starts at -1 only as a marker; when macroValue refuses, out is not checked.
        const bool changed = map.macroValue (3, c.raws[i], parameter, out);

        if (std::isnan (c.expected[i]))
        {
            EXPECT_FALSE (changed) << "message " << i;
            continue;
        }

        ASSERT_TRUE (changed) << "message " << i;
        EXPECT_NEAR (out, c.expected[i], 1.0e-6f) << "message " << i;
        parameter = out; // the processor applies the value and reports it back
        // Feeding the accepted value back as the reference keeps pickup from restarting; KnobState
        // shows that a mismatch would restart it.
        map.setMacroReference (3, parameter);
    }
}

// NaN marks a message that macroValue must refuse.
const float refused = NAN;

// Traced in steps of 1/127. With pickup at 0.5, 10, 30 and 50 are refused and 70, which crosses
// the value, is taken; later values then follow freely. Binary offset reads raw minus 64, so 65
// adds one step and 63 takes one away. Two's complement reads 1 as +1 and 127 as -1, clamped to 0
// and 1, so 63 from 0.9 gives 1.0 and 65 then gives 1 - 63/127. Sign magnitude reads bit 64 as
// minus, so 65 is -1, 70 is -6, and 64 or 0 keep the value.
INSTANTIATE_TEST_SUITE_P (
    ControllerInput,
    KnobDecoding,
    ::testing::Values (
        KnobCase { "PickupWaitsUntilTheKnobCrossesTheValue", ccSource (1, 30, 0, true), 0.5f, { 10, 30, 50, 70, 20 },
                   { refused, refused, refused, 70.0f / 127.0f, 20.0f / 127.0f } },
        KnobCase { "PickupCatchesAPositionNextToTheValue", ccSource (1, 30, 0, true), 0.5f, { 100, 64, 0 },
                   { refused, 64.0f / 127.0f, 0.0f } },
        KnobCase { "AbsoluteWithoutPickupJumps", ccSource (1, 30, 0, false), 0.5f, { 10, 127 }, { 10.0f / 127.0f, 1.0f } },
        KnobCase { "BinaryOffset", ccSource (1, 30, 1, true), 0.5f, { 65, 63, 74, 64 },
                   { 0.5f + 1.0f / 127.0f, 0.5f, 0.5f + 10.0f / 127.0f, 0.5f + 10.0f / 127.0f } },
        KnobCase { "TwosComplementStopsAtTheEnds", ccSource (1, 30, 2, true), 2.0f / 127.0f, { 127, 127, 127, 1, 1 },
                   { 1.0f / 127.0f, 0.0f, 0.0f, 1.0f / 127.0f, 2.0f / 127.0f } },
        KnobCase { "TwosComplementLargeSteps", ccSource (1, 30, 2, true), 0.9f, { 63, 63, 65 },
                   { 1.0f, 1.0f, 1.0f - 63.0f / 127.0f } },
        KnobCase { "SignMagnitude", ccSource (1, 30, 3, true), 0.5f, { 65, 1, 64, 0, 70 },
                   { 0.5f - 1.0f / 127.0f, 0.5f, 0.5f, 0.5f, 0.5f - 6.0f / 127.0f } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

/** One absolute knob with pickup, driven the way the processor drives it. */
class KnobState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Slot 8 is knob index 0; it behaves as an absolute knob with pickup, as the tests below
        // show.
        ASSERT_TRUE (map.setBinding (8, ccSource (1, 30)).wasOk());
        map.refreshSnapshot();
    }

    /** Sends a knob position against the parameter's value; a change is applied and reported back. */
    bool turn (int raw, float parameter)
    {
        // On a refusal, value keeps the last accepted result.
        if (! map.macroValue (0, raw, parameter, value))
            return false;

        map.setMacroReference (0, value);
        return true;
    }

    ControllerMap map { "Starlyre", true, juce::File() };
    float value = 0.0f;
};

TEST_F (KnobState, ParameterMovedElsewhereRestartsPickup)
{
    // 64 sits next to 0.5 and is taken; 80 then follows freely.
    ASSERT_TRUE (turn (64, 0.5f));
    ASSERT_TRUE (turn (80, value));

    // A preset moved the parameter to 0.2 behind the knob's back: wait for the knob again.
    EXPECT_FALSE (turn (90, 0.2f));
    EXPECT_FALSE (turn (60, 0.2f));
    EXPECT_TRUE (turn (20, 0.2f));
    EXPECT_NEAR (value, 20.0f / 127.0f, 1.0e-6f);
}

TEST_F (KnobState, NewBindingsRestartPickup)
{
    ASSERT_TRUE (turn (64, 0.5f));

    ASSERT_TRUE (map.setBinding (9, ccSource (1, 31)).wasOk());
    map.refreshSnapshot();
    // A refresh that brings a new binding on slot 9 also restarts pickup on knob 0, so 100, far
    // from the value, is refused.
    EXPECT_FALSE (turn (100, value));

    // A refresh that finds nothing new keeps the state.
    map.refreshSnapshot();
    // 64 against a parameter of exactly 64/127 is taken, so pickup catches again.
    EXPECT_TRUE (turn (64, 64.0f / 127.0f));
    map.refreshSnapshot();
    EXPECT_TRUE (turn (100, value));
}

TEST_F (KnobState, RefusesBadKnobsAndValues)
{
    float out = 0.25f;

    // Knob indices -1, 8 and 16 and non-finite current values are refused without touching out;
    // setMacroReference with a bad index is simply ignored.
    for (const int knob : { -1, 8, 16 })
        EXPECT_FALSE (map.macroValue (knob, 64, 0.5f, out));

    for (const float current : { NAN, INFINITY, -INFINITY })
        EXPECT_FALSE (map.macroValue (0, 64, current, out));

    EXPECT_EQ (out, 0.25f);
    map.setMacroReference (-1, 0.5f);
    map.setMacroReference (8, 0.5f);
}

//==============================================================================
TEST (LegacyMapping, SwitchingOnInstallsTheTableWithoutPickup)
{
    ControllerMap map ("Starlyre", true, juce::File());
    map.beginLearn (3);

    // Switching on installs the legacy table, ends the open learn and marks the profile custom,
    // with every slot in mode 0 and without pickup.
    map.applyLegacy (ControllerMap::legacyBindings (true));

    EXPECT_EQ (map.profileKind(), ProfileKind::custom);
    EXPECT_EQ (map.status(), Status::loaded);
    EXPECT_EQ (map.learningSlot(), -1);

    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
    {
        const auto b = map.binding (slot);
        EXPECT_TRUE (b.usesSource());
        EXPECT_FALSE (b.pickup);
        EXPECT_EQ (b.mode, 0);
    }

    EXPECT_EQ (map.binding (3), (Binding { 1, 10, 39, 0, false }));
    EXPECT_EQ (map.binding (13), (Binding { 2, 1, 29, 0, false }));
    EXPECT_EQ (map.binding (16), (Binding { 2, 1, 1, 0, false }));

    map.refreshSnapshot();
    // Note 42 on channel 10 belongs to slot 6 of the legacy table, three notes above slot 3's 39.
    EXPECT_EQ (map.handleMidi (noteOn (10, 42), false).index, 6);
}

TEST (LegacyMapping, SwitchingOffClearsEverySlot)
{
    ControllerMap map ("Starlyre", true, juce::File());
    map.selectAkai();

    // Switching off clears every slot and returns to the generic profile, yet the status reads
    // loaded.
    map.applyLegacy (ControllerMap::legacyBindings (false));

    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
        EXPECT_EQ (map.binding (slot), Binding {});

    EXPECT_EQ (map.profileKind(), ProfileKind::generic);
    EXPECT_EQ (map.status(), Status::loaded);
}

TEST (LegacyMapping, DropsWhatTheMapCannotHold)
{
    ControllerMap map ("Starlyre", false, juce::File());
    auto table = ControllerMap::legacyBindings (true);
    table[1] = ccSource (1, 64);         // reserved
    table[2] = table[0];                 // repeats slot 0's source
    table[9] = noteSource (1, 60);       // knobs take controllers only
    table[10] = { 2, 1, 40, 7, false };  // no such format

    // applyLegacy keeps the rest of the table and leaves each unusable slot unassigned rather than
    // refusing the whole table.
    map.applyLegacy (table);

    for (const int dropped : { 1, 2, 9, 10 })
        EXPECT_EQ (map.binding (dropped), Binding {}) << "slot " << dropped;

    // Slot 0 keeps its source while its repeat on slot 2 is dropped.
    EXPECT_EQ (map.binding (0), (Binding { 1, 10, 36, 0, false }));
    EXPECT_EQ (map.binding (11), (Binding { 2, 1, 27, 0, false }));
    expectConsistentMapping (map);
}
} // namespace
} // namespace instruments::test
