// Learned pads, knobs and the strum-plate control acting on the instrument.
#include "ProcessorHarness.h"
#include "processor/ControllerSlots.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using Binding = instruments::ControllerMap::Binding;

// Binds, in the map of each new processor, chord-type pads, two sweep controls, an absolute knob
// and the strum plate; each Binding's first three values are kind, channel and number, with kind 0
// meaning unbound.
struct LearnedHarness : Harness
{
    LearnedHarness()
    {
        // With auto strum off, a chord starts no sweep by itself, so activeString shows only what
        // the pads and plate pluck.
        setParameter ("autoStrum", 0.0f);
        bind (0, { 1, 10, 36, 0, true });  // "Major" pad
        bind (4, { 1, 10, 40, 0, true });  // "Minor seventh" pad
        bind (starlyre::controllerSlots::strumUpAction, { 1, 10, 42, 0, true });
        bind (starlyre::controllerSlots::strumDownAction, { 2, 10, 20, 0, true }); // as a controller button
        bind (8, { 2, 1, 24, 0, false });  // "Tone" knob, absolute, no pickup
        bind (16, { 2, 1, 1, 0, false });  // strum plate
        // One block runs with the bindings in place before any test sends messages.
        block (1);
    }

    // ASSERT_TRUE in this void helper returns only from bind, but the failure is still recorded
    // against the test.
    void bind (int slot, const Binding& binding) { ASSERT_TRUE (processor.controllerMap.setBinding (slot, binding).wasOk()); }
};
} // namespace

TEST (ControllerDispatch, PadsChooseTheChordTypeWithoutSelectingAChord)
{
    LearnedHarness h;
    // Note 40 on channel 10 is slot 4's pad: it sets the quality parameter to 4 and starts no
    // chord.
    h.note (10, 40, 0.3f);
    EXPECT_EQ (h.processor.value ("quality"), 4.0f);
    EXPECT_EQ (h.processor.activeQuality.load(), 4);
    EXPECT_FALSE (ProcessorProbe::chordSounding (h.processor)) << "a pad is not a key";

    // Key 62 gives pitch class 2, D, with the pad's type: "Dm7" at velocity 0.9.
    h.note (1, 62, 0.9f);
    EXPECT_EQ (h.processor.getChordDescription(), "Dm7");
    // The Major pad retypes the sounding chord, while the velocity stays the key's 0.9, within one
    // MIDI step.
    h.note (10, 36, 0.2f);
    EXPECT_EQ (h.processor.getChordDescription(), "D") << "the sounding chord changes type";
    EXPECT_NEAR (ProcessorProbe::chordVelocity (h.processor), 0.9f, 1.0f / 127.0f) << "the pad's velocity is not used";
}

TEST (ControllerDispatch, SweepPadsStartSweepsInTheirDirection)
{
    LearnedHarness h;
    h.note (1, 60);
    // The up-sweep pad's first pluck is string 0, at once.
    h.note (10, 42);
    EXPECT_EQ (h.processor.activeString.load(), 0);
    h.run (2000);
    // Controller 20 on channel 10 is bound as a button in the down-sweep slot; its down-sweep
    // plucks the last string at once.
    h.controller (10, 20, 127);
    EXPECT_EQ (h.processor.activeString.load(), starlyre::lastString);
}

TEST (ControllerDispatch, AKnobMovesItsParameterInsideAGesture)
{
    LearnedHarness h;
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        int changes = 0, starts = 0, ends = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? starts : ends); }
    } gestures;
    auto* tone = h.processor.parameters.getParameter ("tone");
    tone->addListener (&gestures);

    // The absolute knob maps 127 to 1.0 and 0 to 0.0; each move sends one begin and one end
    // gesture around its value change.
    h.controller (1, 24, 127);
    EXPECT_FLOAT_EQ (h.processor.value ("tone"), 1.0f);
    h.controller (1, 24, 0);
    EXPECT_FLOAT_EQ (h.processor.value ("tone"), 0.0f);
    EXPECT_EQ (gestures.changes, 2);
    EXPECT_EQ (gestures.starts, 2);
    EXPECT_EQ (gestures.ends, 2);
    // A second message with the same value 0 must send no change.
    h.controller (1, 24, 0);
    EXPECT_EQ (gestures.changes, 2) << "the same position changes nothing";
    tone->removeListener (&gestures);
}

TEST (ControllerDispatch, TheStrumControlPlucksFromWhereItWasToWhereItIs)
{
    LearnedHarness h;
    h.note (1, 65);
    struct Move
    {
        int value;
        int lastPlucked; // -1: nothing plucked
    };
    // Before each move activeString is set to -1, so the value read after it is the last string
    // the move plucked, or -1 when it plucked none, as for 9 after 0 and for a repeated 50.
    const Move moves[] = { { 0, 0 }, { 9, -1 }, { 30, 3 }, { 127, starlyre::lastString }, { 118, 11 }, { 50, 5 }, { 50, -1 } };

    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.value);
        h.processor.activeString.store (-1);
        h.controller (1, 1, move.value);
        EXPECT_EQ (h.processor.activeString.load(), move.lastPlucked);
    }

    // Reset All Controllers forgets the position: the next message plucks only its own string.
    h.controller (1, 121, 0);
    h.processor.activeString.store (-1);
    h.controller (1, 1, 127);
    EXPECT_EQ (h.processor.activeString.load(), starlyre::lastString);
}

TEST (ControllerDispatch, TheLegacySwitchInstallsAndClearsTheBuiltInTable)
{
    Harness h;
    // Switching midiEnabled on writes the built-in table into the map: for example, slot 0 becomes
    // note 36 on channel 10, and slot 16 becomes controller 1 on channel 1.
    h.setParameter ("midiEnabled", 1.0f);
    h.block (1);
    EXPECT_EQ (h.processor.controllerMap.binding (0), Binding ({ 1, 10, 36, 0, false }));
    EXPECT_EQ (h.processor.controllerMap.binding (15), Binding ({ 2, 1, 31, 0, false }));
    EXPECT_EQ (h.processor.controllerMap.binding (16), Binding ({ 2, 1, 1, 0, false }));

    // Through the table, note 37 on channel 10 is a chord-type pad: it sets quality 1 and leaves
    // no root active.
    h.note (10, 37); // the "Minor" pad of the built-in table
    h.noteOff (10, 37);
    EXPECT_EQ (h.processor.value ("quality"), 1.0f);
    EXPECT_EQ (h.processor.activeRoot.load(), -1);

    h.setParameter ("midiEnabled", 0.0f);
    h.block (1);
    // Switching midiEnabled off leaves every slot with kind 0.
    for (int slot = 0; slot < instruments::ControllerMap::slotCount; ++slot)
        EXPECT_EQ (h.processor.controllerMap.binding (slot).kind, 0) << slot;
    h.note (10, 37);
    // Without the table, note 37 is pitch class 37 mod 12 = 1.
    EXPECT_EQ (h.processor.activeRoot.load(), 1) << "now an ordinary key";
}

TEST (ControllerDispatch, ANewInstanceLoadsTheSavedDefaultProfile)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "Windows finds the user's folders through the shell, not HOME: this test could not keep off the real ones";
#else
    // A home of its own, so the saved default reaches no other test (nor the real user folder).
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("starlyre-home-" + juce::Uuid().toString());
    // HOME points at a fresh temporary folder, so the default profile is written there rather than
    // in the user's real folders.
    ASSERT_TRUE (home.createDirectory().wasOk());
    const juce::String previousHome = std::getenv ("HOME");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    {
        // The inner scope destroys the first processor before the second is built, so the second
        // can only get the binding from the saved default file.
        StarlyreProcessor first;
        ASSERT_TRUE (first.controllerMap.setBinding (2, { 1, 5, 61, 0, true }).wasOk());
        ASSERT_TRUE (first.controllerMap.makeDefault().wasOk());
        EXPECT_TRUE (first.controllerMap.defaultFile().getFullPathName().contains ("Kiv Instruments"));
    }
    StarlyreProcessor second;
    EXPECT_EQ (second.controllerMap.binding (2), Binding ({ 1, 5, 61, 0, true }));
    // resetDefault removes the saved default, so the third processor starts with slot 2 unbound.
    ASSERT_TRUE (second.controllerMap.resetDefault().wasOk());
    StarlyreProcessor third;
    EXPECT_EQ (third.controllerMap.binding (2).kind, 0);

    // HOME is restored before the temporary home is deleted.
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
#endif
}
