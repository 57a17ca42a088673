// libFuzzer's entry point for one target, named by STARLYRE_FUZZ_TARGET at compile time.
#include "FuzzTargets.h"

#include <juce_core/juce_core.h>

namespace
{
/** Framework assertions count as crashes: each one marks a broken contract worth an input. */
class AssertionsStop : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        if (message.startsWith ("JUCE Assertion failure"))
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static AssertionsStop logger;
    juce::Logger::setCurrentLogger (&logger);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return starlyre::fuzz::STARLYRE_FUZZ_TARGET (data, size);
}
