#pragma once

// The framework's assertions only print, and only in Debug builds. The sanitizer builds send
// them through the logger installed here, so a test run or a fuzz target can tell a fault from
// the framework's own known complaints.
#include <juce_core/juce_core.h>

#include <functional>

namespace starlyre::test
{
/** True for an assertion the framework raises inside its own parsers on input that its API is
    documented to take (a host's state blob, a profile file's text). Each is listed with why. */
bool isKnownFrameworkAssertion (const juce::String& message);

/** While one lives, framework assertions raised on this thread are expected: the test hands the
    framework's own classes deliberately broken input, as a damaged host or device would. */
class ExpectedFrameworkAssertions
{
public:
    ExpectedFrameworkAssertions() noexcept;
    ~ExpectedFrameworkAssertions();
    ExpectedFrameworkAssertions (const ExpectedFrameworkAssertions&) = delete;
    ExpectedFrameworkAssertions& operator= (const ExpectedFrameworkAssertions&) = delete;

    static bool active() noexcept;
};

/** Prints every log line; known and expected framework assertions are reworded so that they
    no longer read as an assertion failure, and any other one is handed to onFault. */
class AssertionLogger : public juce::Logger
{
public:
    explicit AssertionLogger (std::function<void (const juce::String&)> onFault);
    /** Unhooks itself if it is still the framework's logger: a program that ends early (a
        fuzz target refusing its arguments) destroys it before the framework shuts down, and
        the framework's last log lines would otherwise reach a destroyed logger. */
    ~AssertionLogger() override;
    void logMessage (const juce::String& message) override;

private:
    std::function<void (const juce::String&)> fault;
};
} // namespace starlyre::test
