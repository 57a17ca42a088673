// The audio path must never allocate: drive processBlock through everything a session can
// throw at it and count heap allocations made on the audio thread.
#include "AllocationAudit.h"
#include "RealtimeSession.h"

#include <gtest/gtest.h>

using realtime_test::Session;

namespace
{
const auto countAllocations = [] (auto&& audioWork) { return allocation_audit::count (audioWork); };
} // namespace

TEST (RealtimeSafety, TheAuditSeesAllocationsOfAnyKind)
{
    // The results escape through a volatile pointer so the compiler cannot elide the pairs.
    static void* volatile escape = nullptr;
    EXPECT_GE (allocation_audit::count ([] { escape = new int (3); }), 1u);
    delete static_cast<int*> (escape);
    EXPECT_GE (allocation_audit::count ([] { escape = std::malloc (16); }), 1u);
    std::free (escape);
    EXPECT_GE (allocation_audit::count ([] { std::vector<float> grown (1000); }), 1u);
    EXPECT_EQ (allocation_audit::count ([] { volatile int onStack = 3; (void) onStack; }), 0u);
}

TEST (RealtimeSafety, AnAllocationPlantedInTheAudioPathIsCaught)
{
    Session session (48000.0, 7);
    session.playHead.plantAllocation = true;
    EXPECT_GT (session.play (20, countAllocations), 0u);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const unsigned seed : { 1u, 2u })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, seed " << seed);
            Session session (sampleRate, seed);
            EXPECT_EQ (session.play (3000, countAllocations), 0u);
            EXPECT_GT (session.bypassedBlocks, 0) << "the bypass path should be audited too";
        }
    }
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesWhileSendingMidi)
{
    for (const unsigned seed : { 3u, 4u, 5u })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        Session session (48000.0, seed, true);
        EXPECT_EQ (session.play (3000, countAllocations), 0u);
        EXPECT_GT (session.messagesSent, 1000);
    }
}
