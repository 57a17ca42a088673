// The audio path must never allocate, lock, sleep or touch files: the real-time sanitizer
// stops the process at the first such call made inside processBlock.
#include "RealtimeSession.h"

#include <gtest/gtest.h>

extern "C"
{
    void __rtsan_realtime_enter();
    void __rtsan_realtime_exit();
}

namespace
{
const auto inRealtimeContext = [] (auto&& audioWork) -> std::size_t
{
    __rtsan_realtime_enter();
    audioWork();
    __rtsan_realtime_exit();
    return 0;
};
} // namespace

TEST (RealtimeSanitizer, ProcessBlockMakesNoUnsafeCall)
{
    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        realtime_test::Session session (sampleRate, 3);
        session.play (2000, inRealtimeContext);
        EXPECT_GT (session.bypassedBlocks, 0) << "the bypass path should run too";
    }
}

TEST (RealtimeSanitizer, ProcessBlockSendingMidiMakesNoUnsafeCall)
{
    realtime_test::Session session (48000.0, 4, true);
    session.play (2000, inRealtimeContext);
    EXPECT_GT (session.messagesSent, 0);
}

TEST (RealtimeSanitizerDeathTest, AnAllocationPlantedInTheAudioPathStopsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            realtime_test::Session session (48000.0, 7);
            session.playHead.plantAllocation = true;
            session.play (5, inRealtimeContext);
        },
        "Real-time violation");
}
