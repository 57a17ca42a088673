#include "instruments/SafeParsing.h"

#include <limits>

namespace instruments::safeparse
{
namespace
{
bool isHexDigit (juce::juce_wchar c) { return juce::CharacterFunctions::getHexDigitValue (c) >= 0; }

/** The framework reads at most this many digits of a hexadecimal character reference, then
    steps over the character that stopped it, even when that is the end of the text. */
constexpr int hexReferenceDigits = 8;

bool isCutOffHexReference (juce::String::CharPointerType p)
{
    if (p[0] != '&' || p[1] != '#' || (p[2] != 'x' && p[2] != 'X'))
        return false;

    p += 3;
    for (int digits = 0; digits < hexReferenceDigits && isHexDigit (*p); ++digits)
        ++p;

    return p.isEmpty();
}
} // namespace

juce::String decodeText (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > (std::size_t) std::numeric_limits<int>::max())
        return {};

    // A copy, because the framework reads UTF-16 text as aligned 16-bit words.
    const juce::MemoryBlock text (data, size);
    return juce::String::createStringFromData (text.getData(), (int) size);
}

bool isSafeToParseAsXml (const juce::String& text)
{
    // A declared document type lets its entities rewrite the text after this check has read it.
    if (text.contains ("<!DOCTYPE"))
        return false;

    // Inside an element, the parser skips a processing instruction while looking for the next
    // child; finding text after it, it steps back to before the instruction to read the text,
    // which stops at once at the instruction's '<', and so on for ever. Before the first
    // element there is no such step back.
    bool beforeFirstElement = true;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (isCutOffHexReference (p))
            return false;

        if (*p != '<')
            continue;

        if (p[1] == '?')
        {
            if (! beforeFirstElement)
                return false;
        }
        else if (p[1] != '!')
        {
            beforeFirstElement = false;
        }
    }

    return true;
}

bool isSafeToParseAsJson (const juce::String& text, int maxDepth)
{
    constexpr int maxDigitRun = 18; // every run this long fits a 64-bit accumulator
    int depth = 0;
    int digitRun = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;

            continue;
        }

        if (c >= '0' && c <= '9')
        {
            if (++digitRun > maxDigitRun)
                return false;

            continue;
        }

        digitRun = 0;

        // The parser reads whatever follows a minus sign as a digit, so "-/" would come back
        // as the number 1 instead of an error.
        if (c == '-' && ! juce::CharacterFunctions::isDigit (*(p + 1).findEndOfWhitespace()))
            return false;

        if (c == '"' || c == '\'')
            quote = c;
        else if ((c == '[' || c == '{') && ++depth > maxDepth)
            return false;
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
{
    if (! isSafeToParseAsXml (text))
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseXml (const void* data, std::size_t size)
{
    return parseXml (decodeText (data, size));
}

juce::var parseJson (const juce::String& text, int maxDepth)
{
    juce::var parsed;

    if (! isSafeToParseAsJson (text, maxDepth) || juce::JSON::parse (text, parsed).failed())
        return {};

    return parsed;
}
} // namespace instruments::safeparse
