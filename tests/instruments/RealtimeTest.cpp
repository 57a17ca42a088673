// The audio half of the controller map must never allocate: count heap allocations on
// this thread with the shared allocation audit, which replaces the allocation functions.
#include "AllocationAudit.h"
#include "ControllerMapProbe.h"
#include "ControllerTestSupport.h"

#include <cstdlib>
#include <vector>

namespace instruments::test
{
namespace
{
std::vector<int>* volatile allocationSink = nullptr;
void* volatile mallocSink = nullptr;

TEST (RealTime, TheAuditSeesAllocations)
{
    EXPECT_GE (allocation_audit::count ([] {
                   allocationSink = new std::vector<int> (100);
                   delete allocationSink;
               }),
               1u);
    EXPECT_GE (allocation_audit::count ([] {
                   mallocSink = std::malloc (64);
                   std::free (mallocSink);
               }),
               1u);
}

TEST (RealTime, AudioThreadOperationsNeverAllocate)
{
    // Message-thread set-up: every knob format, pads, a button, the strum plate.
    ControllerMap map ("Starlyre", true, juce::File());
    map.selectAkai();
    ASSERT_TRUE (map.setBinding (9, ccSource (1, 25, 1, true)).wasOk());
    ASSERT_TRUE (map.setBinding (10, ccSource (1, 26, 2, true)).wasOk());
    ASSERT_TRUE (map.setBinding (11, ccSource (1, 27, 3, true)).wasOk());
    ASSERT_TRUE (map.setBinding (6, ccSource (2, 20)).wasOk());
    map.beginLearn (7);

    const std::vector<juce::MidiMessage> messages = {
        controller (1, 64, 127),  // reserved during a learn
        noteOn (10, 36),          // duplicate of action 1 during the learn
        noteOn (10, 36),
        noteOff (10, 36),
        noteOn (3, 50),           // captured for action 8
        noteOff (3, 50),
        noteOn (3, 50),           // matched in the same block
        noteOff (3, 50),
        controller (2, 20, 127),
        controller (2, 20, 127),
        controller (2, 20, 0),
        controller (1, 24, 90),
        controller (1, 1, 64),
        noteOff (5, 60),
        truncatedMessage (0x90, 36),
        juce::MidiMessage::pitchWheel (1, 300),
    };
    const auto legacy = ControllerMap::legacyBindings (true);
    std::vector<MatchKind> kinds (messages.size());
    float out = 0.0f;

    ControllerMap::Binding afterLegacy;

    const auto allocations = allocation_audit::count ([&] {
        map.refreshSnapshot();

        for (size_t i = 0; i < messages.size(); ++i)
            kinds[i] = map.handleMidi (messages[i], i % 2 == 0).kind;

        for (int knob = 0; knob < ControllerMap::knobCount; ++knob)
        {
            for (const int raw : { 0, 63, 64, 65, 127 })
            {
                if (map.macroValue (knob, raw, 0.5f, out))
                    map.setMacroReference (knob, out);
            }
        }

        map.clearChannelInputs (10);
        map.releaseHeldInputs();
        map.clearInputState();
        map.applyLegacy (legacy);
        map.refreshSnapshot();
        afterLegacy = instruments::ControllerMapProbe::snapshotBinding (map, 16);
    });

    EXPECT_EQ (allocations, 0u);

    // The calls above really took their working paths.
    EXPECT_EQ (kinds[4], MatchKind::consumed);
    EXPECT_EQ (kinds[6], MatchKind::action);
    EXPECT_EQ (kinds[8], MatchKind::action);
    EXPECT_EQ (kinds[11], MatchKind::knob);
    EXPECT_EQ (kinds[12], MatchKind::strum);
    EXPECT_EQ (afterLegacy, (Binding { 2, 1, 1, 0, false }));
}
} // namespace
} // namespace instruments::test
