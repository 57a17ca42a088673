// The tests of the plug-in code run as in any host: with the framework up on the message
// thread for the whole run, and shut down before the program ends.
#include "FrameworkAssertions.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    // A framework assertion that is neither known nor expected prints as one, and CTest
    // fails the test that printed it.
    starlyre::test::AssertionLogger assertions ([] (const juce::String& message)
                                                { std::fprintf (stderr, "%s\n", message.toRawUTF8()); });
    juce::Logger::setCurrentLogger (&assertions);

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
