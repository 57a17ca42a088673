// The hosting tests run the framework's message loop machinery on the main thread, as a host does:
// plug-in hosting expects its calls from the message thread.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI frameworkRuntime;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
