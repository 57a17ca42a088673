// The editor's requests reach the audio thread complete, in order, and never from a stale generation.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** Records every value the host is told for one parameter, in order. */
struct ValueRecorder : juce::AudioProcessorParameter::Listener
{
    explicit ValueRecorder (juce::RangedAudioParameter& p) : parameter (p)
    {
        // Reserving 1 << 20 (1,048,576) slots, far more than the 20000 values the threaded test
        // records, keeps push_back from reallocating while values arrive.
        values.reserve (1 << 20);
        parameter.addListener (this);
    }
    ~ValueRecorder() override { parameter.removeListener (this); }

    // Called once for each value the host is told; convertFrom0to1 turns the normalised value back
    // into the parameter's own range, and the int cast truncates it to a root index.
    void parameterValueChanged (int, float normalised) override
    {
        values.push_back ((int) parameter.convertFrom0to1 (normalised));
        // The atomic count mirrors the vector's size, so another thread can poll progress without
        // reading the vector itself.
        count.store ((int) values.size());
    }
    void parameterGestureChanged (int, bool) override {}

    juce::RangedAudioParameter& parameter;
    std::vector<int> values;
    std::atomic<int> count { 0 };
};
} // namespace

// Roots, chord types and strings outside their ranges, and NaN or infinite strum velocities, must
// be rejected before they are queued; rhythmOn staying at 1 shows none of them filled the queue
// into an overflow stop.
TEST (UiQueue, OutOfRangeRequestsQueueNothing)
{
    Harness h;
    h.setParameter ("rhythmOn", 1.0f);
    h.block (16);
    h.processor.requestChord (starlyre::rootCount, 0, true);
    h.processor.requestChord (-1, 0, true);
    h.processor.requestChord (0, starlyre::chordTypeCount, true);
    h.processor.requestChord (0, -1, false);
    h.processor.requestStrum (starlyre::stringCount, 0.5f);
    h.processor.requestStrum (-1, 0.5f);
    h.processor.requestStrum (0, std::nanf (""));
    h.processor.requestStrum (0, INFINITY);
    h.block (16);
    EXPECT_EQ (h.processor.activeRoot.load(), -1);
    EXPECT_EQ (h.processor.activeString.load(), -1);
    EXPECT_EQ (h.processor.value ("rhythmOn"), 1.0f) << "no overflow stop either";
}

TEST (UiQueue, StrumVelocityIsClampedAndPlucksTheCurrentChord)
{
    Harness h;
    h.setParameter ("autoStrum", 0.0f);
    // A press followed by a release of root 7 leaves 7 as the current chord, so the strum two
    // blocks later must pluck it.
    h.processor.requestChord (7, 0, true);
    h.processor.requestChord (7, 0, false);
    h.block (1);
    // The velocity of 5.0 is out of range, yet the strum must still play on string 4.
    h.processor.requestStrum (4, 5.0f);
    h.block (1);
    EXPECT_EQ (h.processor.activeString.load(), 4);
    EXPECT_EQ (h.processor.activeRoot.load(), 7);
}

// The first pass queues 255 chord requests, which must all play in order; the second queues 256,
// which must instead trigger the overflow stop, drop every queued event, turn the rhythm off and
// leave no chord.
TEST (UiQueue, TwoHundredFiftyFiveEventsPlayAndOneMoreStopsEverything)
{
    for (const int events : { 255, 256 })
    {
        SCOPED_TRACE (events);
        Harness h;
        h.setParameter ("autoStrum", 0.0f);
        h.setParameter ("rhythmOn", 1.0f);
        h.block (8);
        ValueRecorder roots (*h.processor.parameters.getParameter ("root"));

        for (int i = 0; i < events; ++i)
            h.processor.requestChord ((i + 1) % starlyre::rootCount, 0, true);
        h.block (8);

        if (events == 255)
        {
            ASSERT_EQ (roots.values.size(), 255u);
            for (int i = 0; i < 255; ++i)
                EXPECT_EQ (roots.values[(size_t) i], (i + 1) % starlyre::rootCount);
            EXPECT_EQ (h.processor.value ("rhythmOn"), 1.0f);
        }
        else
        {
            EXPECT_TRUE (roots.values.empty()) << "queued events are dropped by the overflow stop";
            EXPECT_EQ (h.processor.value ("rhythmOn"), 0.0f);
            EXPECT_EQ (h.processor.activeRoot.load(), -1);
        }
    }
}

// Requests queued before a preset load belong to an older generation and are discarded, while a
// request made after the load is played against the newly loaded chord.
TEST (UiQueue, EventsQueuedBeforeAPresetLoadAreDropped)
{
    Harness h;
    h.processor.requestChord (5, 0, true);
    h.processor.requestSweep (true);
    h.processor.loadPreset (1);
    h.processor.requestStrum (3, 0.5f);
    h.block (64);
    EXPECT_FALSE (ProcessorProbe::chordSounding (h.processor));
    EXPECT_EQ (h.processor.value ("root"), 0.0f) << "the F press was never played";
    EXPECT_EQ (h.processor.activeString.load(), 3) << "a request after the load plays";
    EXPECT_EQ (h.processor.activeRoot.load(), 0) << "and plucks the current chord";
}

TEST (UiQueue, AProducerThreadLosesAndRepeatsNothing)
{
    Harness h (48000.0, 64);
    h.setParameter ("autoStrum", 0.0f);
    ValueRecorder roots (*h.processor.parameters.getParameter ("root"));
    constexpr int total = 20000;
    std::atomic<bool> done { false };

    // This thread acts as the editor, while the test thread below plays the audio thread by
    // processing 64-sample blocks until the producer finishes.
    std::thread producer ([&]
    {
        for (int i = 0; i < total; ++i)
        {
            // Stay clear of a full ring: an overflow is a stop, not a lost event.
            while (ProcessorProbe::queued (h.processor) >= 128)
                std::this_thread::yield();
            h.processor.requestChord ((i + 1) % starlyre::rootCount, 0, true);
        }
        done.store (true);
    });

    while (! done.load())
        h.block (64);
    producer.join();
    // Up to ten more blocks drain whatever the producer queued last; the loop stops early once
    // every value has been seen.
    for (int extra = 0; extra < 10 && roots.count.load() < total; ++extra)
        h.block (64);

    // Exactly total values in exact order proves that nothing was lost and nothing was repeated
    // across the two threads.
    ASSERT_EQ (roots.values.size(), (size_t) total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ (roots.values[(size_t) i], (i + 1) % starlyre::rootCount) << "event " << i;
}
