// Every committed fuzz input, the seeds and each crash once found, replayed through the same
// entry functions libFuzzer calls. A broken promise stops the process and names the input.
#include "FuzzTargets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
struct Target
{
    const char* name;
    int (*entry) (const std::uint8_t*, std::size_t);
};

// Test listings name the target rather than the bytes of the entry.
void PrintTo (const Target& target, std::ostream* out) { *out << target.name; }

class FuzzReplay : public testing::TestWithParam<Target>
{
};

juce::Array<juce::File> committedInputs (const char* target)
{
    const juce::File inputs (STARLYRE_FUZZ_INPUTS);
    juce::Array<juce::File> files;
    for (const auto* folder : { "corpus", "regressions" })
        files.addArray (inputs.getChildFile (folder).getChildFile (target).findChildFiles (juce::File::findFiles, false));
    files.sort();
    return files;
}

TEST_P (FuzzReplay, CommittedInputsKeepEveryPromise)
{
    const auto& target = GetParam();
    const auto files = committedInputs (target.name);
    ASSERT_FALSE (files.isEmpty()) << "no committed inputs for " << target.name;

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        std::fprintf (stderr, "replaying %s\n", file.getFullPathName().toRawUTF8());
        target.entry (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
    }
}

INSTANTIATE_TEST_SUITE_P (Targets, FuzzReplay,
                          testing::Values (Target { "state", starlyre::fuzz::stateInput },
                                           Target { "profile", starlyre::fuzz::profileInput },
                                           Target { "midi", starlyre::fuzz::midiInput },
                                           Target { "controller", starlyre::fuzz::controllerInput },
                                           Target { "preset", starlyre::fuzz::presetInput }),
                          [] (const auto& instance) { return std::string (instance.param.name); });
} // namespace
