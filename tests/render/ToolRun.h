#pragma once

// starlyre-render run as a user runs it, from the tests.
#include <juce_core/juce_core.h>

namespace render_test
{
struct ToolRun
{
    int exitCode = -1;
    juce::String text;
};

/** Runs the tool and collects either its standard output or its standard error. */
inline ToolRun runTool (const juce::StringArray& arguments, bool wantErrors = true)
{
    juce::StringArray command { STARLYRE_RENDER_TOOL };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, wantErrors ? juce::ChildProcess::wantStdErr : juce::ChildProcess::wantStdOut))
        return {};

    ToolRun run;
    run.text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace render_test
