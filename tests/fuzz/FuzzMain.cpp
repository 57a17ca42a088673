// libFuzzer's entry point for one target, named by STARLYRE_FUZZ_TARGET at compile time.
#include "FrameworkAssertions.h"
#include "FuzzTargets.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <utility>

namespace
{
// The framework shuts down before the program's static objects go, as in a host; registered
// after the first input, when the framework's own statics already exist, so it runs first.
// Registered at start as well, for a run that ends before any input (libFuzzer refusing its
// arguments, or a merge's controlling process): once is enough.
void shutDownFramework()
{
    static bool done = false;
    if (std::exchange (done, true))
        return;
    juce::shutdownJuce_GUI();
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();

    // A framework assertion that is not a known complaint of the framework's own parsers
    // counts as a crash: it marks a broken contract worth an input.
    static starlyre::test::AssertionLogger assertions ([] (const juce::String& message)
                                                       { starlyre::fuzz::fail (message.toRawUTF8()); });
    juce::Logger::setCurrentLogger (&assertions);
    std::atexit (shutDownFramework);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const int result = starlyre::fuzz::STARLYRE_FUZZ_TARGET (data, size);
    static const bool shutdownRegistered = std::atexit (shutDownFramework) == 0;
    (void) shutdownRegistered;
    return result;
}
