/*
 * Drives ControllerMap from two threads. One thread plays the audio side: it refreshes the
 * snapshot and feeds MIDI through handleMidi, while the test thread publishes whole mappings,
 * opens learns and makes edits. generationBinding, familyOf and snapshotIsWhole let the audio side
 * tell which published mapping each snapshot slot came from, so a snapshot that mixes two
 * publications counts as torn. The last two tests use PausedWriter to hold a message-side change
 * partway through its slots while applyLegacy runs. They check that the legacy table and the
 * change never interleave.
 */
#include "ControllerMapProbe.h"
#include "ControllerTestSupport.h"
#include "PausedWriter.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace instruments::test
{
namespace
{
// Channel of every source the learn captures use. generationBinding stays on channels 1-15, so a
// channel 16 source is never taken for a published one.
constexpr int captureChannel = 16;

/** Whole mappings the message thread publishes: generation g puts a controller on every slot,
    on a channel and number range that tell the generations apart. */
Binding generationBinding (int generation, int slot)
{
    // The channel is 1 + g % 15 and the number base is 20 * ((g / 15) % 3), so the 45 generations
    // get 45 distinct pairs of channel and base. For example, g = 17 gives channel 3 and numbers
    // 20 + slot. Bases 0, 20 and 40 plus slots up to 16 stay below 64, away from the reserved
    // controllers.
    return ccSource (1 + generation % 15, 20 * ((generation / 15) % 3) + slot);
}

juce::ValueTree generationRecord (int generation)
{
    // A scratch map with the strum slot supplies a record in the shape restoreState expects; its
    // children are read by slot index below.
    ControllerMap scratch ("Starlyre", true, juce::File());
    auto record = scratch.state();
    record.setProperty ("profile", 2, nullptr);

    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
    {
        const auto b = generationBinding (generation, slot);
        auto child = record.getChild (slot);
        // Only kind, channel and number are written; mode and pickup stay as the scratch state
        // holds them.
        child.setProperty ("kind", b.kind, nullptr);
        child.setProperty ("channel", b.channel, nullptr);
        child.setProperty ("number", b.number, nullptr);
    }

    return record;
}

/** Which whole mapping a slot's binding belongs to: -1 none (unassigned), -2 Akai, a
    generation number, or -3 for a learned source (any on the capture channel), which may
    stand in any mapping. */
int familyOf (int slot, const Binding& b)
{
    // Must match the number of records the first test publishes.
    constexpr int generations = 45;

    if (! b.usesSource())
        return -1;

    // Checked before the built-in and generation tables, so a captured source is never attributed
    // to a publication.
    if (b.channel == captureChannel)
        return -3;

    if (b.sameSource (ControllerMap::builtInBinding (slot)))
        return -2;

    for (int g = 0; g < generations; ++g)
        if (b.sameSource (generationBinding (g, slot)))
            return g;

    // -4 marks a source that belongs to no publication and no capture, which snapshotIsWhole
    // treats as torn.
    return -4;
}

/** True when the audio snapshot is one publication's whole mapping. */
bool snapshotIsWhole (const ControllerMap& map)
{
    // -3 also means that no family has been seen yet. Slots holding captured sources never fix the
    // family, so the first other slot does.
    int family = -3;

    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
    {
        const auto b = instruments::ControllerMapProbe::snapshotBinding (map, slot);
        const int f = familyOf (slot, b);

        if (f == -4)
            return false;

        if (f != -3)
        {
            // Unassigned slots count as family -1, so a generic table mixed with an assigned
            // publication also fails.
            if (family != -3 && family != f)
                return false;

            family = f;
        }

        // A source that appears on two slots of the snapshot also fails the check.
        for (int other = 0; other < slot; ++other)
            if (instruments::ControllerMapProbe::snapshotBinding (map, other).sameSource (b))
                return false;
    }

    return true;
}

TEST (Concurrency, AudioSideOnlySeesWholeMappings)
{
    TemporaryFolder folder;
    ControllerMap map ("Starlyre", true, folder.child ("default.json"));
    std::vector<juce::ValueTree> records;

    // One record per generation, matching familyOf's count of 45.
    for (int g = 0; g < 45; ++g)
        records.push_back (generationRecord (g));

    // Only generations 0-2 are also saved as files, for the loadProfile branch below; each file is
    // written from its own map restored from the record.
    for (int g = 0; g < 3; ++g)
    {
        ControllerMap writer ("Starlyre", true, juce::File());
        ASSERT_TRUE (writer.restoreState (records[(size_t) g]).wasOk());
        ASSERT_TRUE (writer.saveProfile (folder.child ("gen" + juce::String (g) + ".json")).wasOk());
    }

    std::atomic<bool> publishing { true };
    std::atomic<int> tornSnapshots { 0 };
    std::atomic<int> checkedSnapshots { 0 };
    std::atomic<int> captures { 0 };

    // The lambda plays the audio thread: each pass is one block, and it starts with the refresh
    // that picks up the latest publication.
    std::thread audio (
        [&]
        {
            int round = 0;

            while (publishing.load())
            {
                map.refreshSnapshot();

                if (! snapshotIsWhole (map))
                    tornSnapshots.fetch_add (1);

                checkedSnapshots.fetch_add (1);

                // A few messages per block: learn captures of a small set of sources, so
                // they can clash with each other and with the message thread's edits.
                for (int i = 0; i < 4; ++i, ++round)
                {
                    const int number = 100 + round % 3;
                    const auto source = ccSource (captureChannel, number);
                    const int learn = map.learningSlot();
                    // Recorded before the message, so a capture is recognised as a source newly
                    // appearing on the learning slot, not one the slot already held.
                    const bool hadSource = learn >= 0 && instruments::ControllerMapProbe::snapshotBinding (map, learn).sameSource (source);
                    map.handleMidi (controller (captureChannel, number, 127), false);

                    // Only a capture writes a source into the snapshot between two refreshes,
                    // and what it leaves there is still a whole mapping.
                    if (learn >= 0 && ! hadSource && instruments::ControllerMapProbe::snapshotBinding (map, learn).sameSource (source))
                    {
                        captures.fetch_add (1);

                        if (! snapshotIsWhole (map))
                            tornSnapshots.fetch_add (1);
                    }

                    // Value 0 is the button's release. The note-on alternates keyboardHoldsNote,
                    // so both branches of note handling run during learns.
                    map.handleMidi (controller (captureChannel, number, 0), false);
                    map.handleMidi (noteOn (captureChannel, 36 + round % 8), round % 2 == 0);
                }
            }
        });

    // The fixed seed makes the sequence of operations repeatable; the interleaving with the audio
    // thread is not.
    juce::Random random (7);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (600);
    int operations = 0;

    // Stops after 600 ms or 20000 operations, whichever comes first.
    while (std::chrono::steady_clock::now() < deadline && operations < 20000)
    {
        ++operations;

        switch (random.nextInt (7))
        {
            case 0:
            case 1:
                map.restoreState (records[(size_t) random.nextInt ((int) records.size())]);
                break;
            case 2:
                map.loadProfile (folder.child ("gen" + juce::String (random.nextInt (3)) + ".json"));
                break;
            case 3:
                map.beginLearn (random.nextInt (ControllerMap::slotCount));
                break;
            case 4:
            {
                // Only the format changes: the mapping stays the same publication's.
                const int knob = ControllerMap::firstKnobSlot + random.nextInt (ControllerMap::knobCount);
                auto b = map.binding (knob);
                b.mode = random.nextInt (4);
                // The result is ignored here and in case 5; a refused call leaves the mapping as
                // it was, which the check allows.
                map.setBinding (knob, b);
                break;
            }
            case 5:
                // Capture-channel sources are family -3, so these edits can land in any
                // publication without tearing the snapshot; a duplicate among CC 100-102 is simply
                // refused.
                map.setBinding (random.nextInt (ControllerMap::slotCount), ccSource (captureChannel, 100 + random.nextInt (3)));
                break;
            default:
                if (random.nextBool())
                    map.selectAkai();
                else
                    map.selectGeneric();
                break;
        }

        // Yields every 64 operations so the audio thread also gets time to run.
        if (operations % 64 == 0)
            std::this_thread::yield();
    }

    publishing.store (false);
    audio.join();

    EXPECT_EQ (tornSnapshots.load(), 0);
    // Guards against a run where the audio thread barely ran or no learn ever captured, which
    // would make zero torn snapshots meaningless.
    EXPECT_GT (checkedSnapshots.load(), 100);
    EXPECT_GT (captures.load(), 0);

    // Once the threads stop, one more refresh must bring the snapshot level with the message-side
    // table, slot by slot.
    map.refreshSnapshot();
    EXPECT_TRUE (snapshotIsWhole (map));
    expectConsistentMapping (map);

    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
        EXPECT_EQ (instruments::ControllerMapProbe::snapshotBinding (map, slot), map.binding (slot)) << "slot " << slot;
}

TEST (Concurrency, LearnCaptureRacingCancel)
{
    ControllerMap map ("Starlyre", true, juce::File());
    constexpr int slot = 5;
    std::atomic<bool> running { true };
    std::atomic<int> captures { 0 };
    std::atomic<int> foreignWrites { 0 };

    std::thread audio (
        [&]
        {
            // Reads the message-side binding from this thread; a change between rounds is counted
            // as a capture.
            auto last = map.binding (slot);

            for (int round = 0; running.load(); ++round)
            {
                map.refreshSnapshot();
                // Numbers stay within 0-63, so no message is a reserved controller and every press
                // can be captured.
                const int number = round % 64;
                map.handleMidi (controller (captureChannel, number, 127), false);
                map.handleMidi (controller (captureChannel, number, 0), false);

                const auto now = map.binding (slot);

                if (now != last)
                {
                    captures.fetch_add (1);

                    // A capture must carry this round's number; anything else came from another
                    // source.
                    if (now != ccSource (captureChannel, number))
                        foreignWrites.fetch_add (1);
                }

                last = now;
            }
        });

    int learns = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);

    while (std::chrono::steady_clock::now() < deadline)
    {
        map.beginLearn (slot);
        ++learns;

        // A varying number of yields makes the cancels land at different points relative to the
        // audio rounds.
        for (int spin = 0; spin < learns % 200; ++spin)
            std::this_thread::yield();

        map.cancelLearn();
    }

    running.store (false);
    audio.join();

    // Each learn captured at most once, always for its own slot and with the message's source.
    EXPECT_LE (captures.load(), learns);
    EXPECT_EQ (foreignWrites.load(), 0);
    EXPECT_EQ (map.learningSlot(), -1);
    // Either status is accepted, because the last capture and the last cancel may finish in either
    // order.
    EXPECT_TRUE (map.status() == Status::cancelled || map.status() == Status::learned);

    // Only slot 5 is ever learned, so every other slot must stay unassigned.
    for (int other = 0; other < ControllerMap::slotCount; ++other)
        EXPECT_TRUE (other == slot || map.binding (other) == Binding {}) << "slot " << other;

    const auto b = map.binding (slot);
    EXPECT_TRUE (b == Binding {} || (b.kind == 2 && b.channel == captureChannel));
}
} // namespace
TEST (Concurrency, TheLegacyMappingAndAChangeUnderWayNeverMix)
{
    // The audio thread flips the legacy mapping while a message-thread change has stored half
    // of its slots: the mapping that results is one whole table or the other.
    struct Case
    {
        const char* name;
        std::function<void (ControllerMap&)> change;
        bool legacyOn;
    };
    const Case cases[] = {
        { "Akai profile, legacy on", [] (ControllerMap& map) { map.selectAkai(); }, true },
        { "restored record, legacy off", [] (ControllerMap& map) { ASSERT_TRUE (map.restoreState (generationRecord (1)).wasOk()); },
          false },
        { "generic keyboard, legacy on", [] (ControllerMap& map) { map.selectGeneric(); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The two serial orders are built first and asserted to differ, so the check below can
        // tell which one won.
        const auto legacy = ControllerMap::legacyBindings (c.legacyOn);
        auto legacyLast = makeMap();
        c.change (legacyLast);
        legacyLast.applyLegacy (legacy);
        auto changeLast = makeMap();
        changeLast.applyLegacy (legacy);
        c.change (changeLast);
        ASSERT_NE (mappingText (legacyLast), mappingText (changeLast));

        auto map = makeMap();
        {
            // PausedWriter runs the change with a stop at firstKnobSlot while applyLegacy runs on
            // this thread; the mapping is read only after this block ends.
            PausedWriter message ([&] { c.change (map); }, ControllerMap::firstKnobSlot);
            map.applyLegacy (legacy);
        }
        const auto text = mappingText (map);
        // Any mix of the two tables fails; the text is printed on failure.
        EXPECT_TRUE (text == mappingText (legacyLast) || text == mappingText (changeLast)) << text;
    }
}

TEST (Concurrency, ALegacySwitchThatMustWaitLeavesALearnOpen)
{
    // The audio thread tries the legacy mapping while a message-thread edit is mid-store: the
    // attempt changes nothing, so the learn the player opened still captures the next source.
    auto map = makeMap();
    map.beginLearn (2);
    {
        PausedWriter message ([&] { EXPECT_TRUE (map.setBinding (ControllerMap::firstKnobSlot, { 2, 1, 20, 0, true }).wasOk()); },
                              ControllerMap::firstKnobSlot);
        // Refused while the edit is mid-store: the false return means nothing was installed.
        ASSERT_FALSE (map.applyLegacy (ControllerMap::legacyBindings (true)));
        EXPECT_EQ (map.learningSlot(), 2);
    }
    EXPECT_EQ (map.learningSlot(), 2);

    // With the edit finished, the same call succeeds.
    ASSERT_TRUE (map.applyLegacy (ControllerMap::legacyBindings (true)));
    EXPECT_EQ (map.learningSlot(), -1) << "an installed legacy table ends the learn";
}
} // namespace instruments::test
