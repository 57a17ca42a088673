// Text from outside reaches the framework's parsers only when they can take it and return.
#include "instruments/SafeParsing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace
{
using namespace instruments;

/** Parses on a thread of its own: a parse that never returns fails the test instead of hanging it. */
std::future<bool> parsesAsDocument (const std::string& text)
{
    // The promise is held by a shared_ptr that the thread also owns, so the thread can still set
    // it after this function returns or after the test stops waiting.
    auto result = std::make_shared<std::promise<bool>>();
    auto parsed = result->get_future();
    // The lambda captures the text by copy and the thread is detached, so a parse that never ends
    // keeps only its own thread busy instead of blocking here.
    std::thread ([text, result] { result->set_value (safeparse::parseXml (text.data(), text.size()) != nullptr); }).detach();
    return parsed;
}

TEST (SafeParsing, XmlIsParsedOnlyWhenTheParserCanTakeItAndReturn)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool parsed;
    };
    // Comments and instructions before the root element and comments inside it are accepted. Any
    // instruction inside the element, a document type, and numeric references cut off at the end
    // of the input are all expected to be refused.
    const Case cases[] {
        { "a record as saved", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Map a=\"1\"><Slot b=\"&#x41;&amp;\"/></Map>", true },
        { "instructions and comments before the element", "<?xml version=\"1.0\"?><?style x?><!-- <?y?> --><Map/>", true },
        { "a comment and text inside the element", "<Map><!-- c -->text<Slot/></Map>", true },
        { "an instruction before an element inside", "<Map><?p?><Slot/></Map>", false },
        { "an instruction followed by text", "<Map><?p?>x</Map>", false },
        { "an instruction, a space and text", "<Map><Slot/><?p?> x<Slot/></Map>", false },
        { "a comment, an instruction and text", "<Map><!-- c --><?p?>x</Map>", false },
        { "a document type", "<!DOCTYPE Map [<!ENTITY e \"&e;\">]><Map a=\"&e;\"/>", false },
        { "a hexadecimal reference cut off in a value", "<Map a=\"&#x", false },
        { "a hexadecimal reference cut off after eight digits", "<Map>&#X0000004A", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto parsed = parsesAsDocument (c.text);
        // This is a fatal assertion, so on a timeout the test ends before get() could block
        // forever on a value that never arrives.
        ASSERT_EQ (parsed.wait_for (std::chrono::seconds (10)), std::future_status::ready) << "the parser never returned";
        EXPECT_EQ (parsed.get(), c.parsed);
    }
}

TEST (SafeParsing, BytesAreReadAsUtf16Utf8OrWindows1252AtAnyAddress)
{
    // Each case below encodes this one name differently, and every one must parse to the same
    // string.
    const juce::String name = juce::CharPointer_UTF8 ("Caf\xc3\xa9");
    const std::pair<const char*, std::string> cases[] {
        { "UTF-8", "<M n=\"Caf\xc3\xa9\"/>" },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf<M n=\"Caf\xc3\xa9\"/>" },
        { "Windows-1252", "<M n=\"Caf\xe9\"/>" },
        { "UTF-16 with a byte-order mark", std::string ("\xff\xfe<\0M\0 \0n\0=\0\"\0C\0a\0f\0\xe9\0\"\0/\0>\0", 28) },
    };

    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        // The parser is handed the copy starting one byte in, with the original size. This puts
        // the data at an odd address, so UTF-16 reading must not rely on 2-byte alignment.
        std::string shifted = " " + bytes; // one byte past an aligned address
        const auto xml = safeparse::parseXml (shifted.data() + 1, bytes.size());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("n"), name);
    }
}
} // namespace
