/*
 * Sorts the framework's assertion log lines into expected, known and faulty ones. An
 * AssertionLogger, once installed as the framework's logger, prints ordinary lines to stderr. For
 * an assertion it checks this thread's ExpectedFrameworkAssertions depth first, then the fixed
 * list of known places, and hands anything else to the fault callback. The depth is thread_local
 * and counted, so scopes nest, and a scope on one thread does not excuse assertions raised on
 * another.
 */
#include "FrameworkAssertions.h"

#include <array>
#include <cstdio>

namespace starlyre::test
{
namespace
{
// The text after this prefix is the place, in the form file:line.
constexpr const char* assertionPrefix = "JUCE Assertion failure in ";

struct KnownAssertion
{
    const char* place;
    const char* reason;
};

// Framework code only, raised on input the framework API takes by design.
constexpr std::array<KnownAssertion, 3> knownAssertions { {
    { "juce_Identifier.cpp:49", "JSON::parse names a property after an empty member name, which valid JSON may have" },
    { "juce_XmlElement.cpp:72", "XmlDocument accepts attribute names that XmlElement then calls invalid" },
    { "juce_XmlElement.cpp:103", "XmlDocument accepts tag names that XmlElement then calls invalid" },
} };

// How many ExpectedFrameworkAssertions scopes are open on this thread.
thread_local int expectedDepth = 0;
} // namespace

bool isKnownFrameworkAssertion (const juce::String& message)
{
    if (! message.startsWith (assertionPrefix))
        return false;

    // The place must equal a listed entry exactly. For example, "JUCE Assertion failure in
    // juce_XmlElement.cpp:72" leaves "juce_XmlElement.cpp:72", which matches the second entry. Any
    // text after the line number stops the match.
    const auto place = message.fromFirstOccurrenceOf (assertionPrefix, false, false);
    for (const auto& known : knownAssertions)
        if (place == known.place)
            return true;

    return false;
}

ExpectedFrameworkAssertions::ExpectedFrameworkAssertions() noexcept { ++expectedDepth; }
ExpectedFrameworkAssertions::~ExpectedFrameworkAssertions() { --expectedDepth; }
bool ExpectedFrameworkAssertions::active() noexcept { return expectedDepth > 0; }

AssertionLogger::AssertionLogger (std::function<void (const juce::String&)> onFault) : fault (std::move (onFault)) {}

AssertionLogger::~AssertionLogger()
{
    // It only unhooks itself when it is still current, so a logger installed later stays in place.
    if (juce::Logger::getCurrentLogger() == this)
        juce::Logger::setCurrentLogger (nullptr);
}

void AssertionLogger::logMessage (const juce::String& message)
{
    if (! message.startsWith (assertionPrefix))
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        return;
    }

    const auto place = message.fromFirstOccurrenceOf (assertionPrefix, false, false);
    // An open scope takes precedence over the known list. Both branches print one line, but they
    // word it differently.
    if (ExpectedFrameworkAssertions::active())
        std::fprintf (stderr, "Expected framework assertion at %s\n", place.toRawUTF8());
    else if (isKnownFrameworkAssertion (message))
        std::fprintf (stderr, "Known framework assertion at %s\n", place.toRawUTF8());
    else
        fault (message);
}
} // namespace starlyre::test
