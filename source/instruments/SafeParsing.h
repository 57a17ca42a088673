#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** The one way bytes from outside (host state blobs, profile files, preset files) reach the
    framework's XML and JSON parsers: decoded as the framework decodes them, then checked for
    what makes those parsers loop, recurse without end or read past the text. Whatever the
    bytes, these calls return, and damaged input comes back as nothing. */
namespace instruments::safeparse
{
/** The bytes as text: UTF-16 after a byte-order mark, otherwise UTF-8 (a byte-order mark is
    skipped), and bytes that are not UTF-8 as Windows-1252, which any byte is. The bytes may
    sit at any address. */
juce::String decodeText (const void* data, std::size_t size);

/** True when the framework's XML parser takes the text and returns without reading past it:
    no processing instruction after the document's first element begins, no document type
    declaration, and no hexadecimal character reference cut off by the end of the text. */
bool isSafeToParseAsXml (const juce::String& text);

/** True when the framework's JSON parser can take the text without deep recursion, integer
    overflow or misreading: nesting of at most maxDepth, no run of more than 18 digits outside
    strings, and a digit after every minus sign outside strings. */
bool isSafeToParseAsJson (const juce::String& text, int maxDepth);

/** The XML document in the text, or null when it is none or not safe to parse. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);

/** The XML document in the bytes, or null when they hold none or one not safe to parse. */
std::unique_ptr<juce::XmlElement> parseXml (const void* data, std::size_t size);

/** The JSON value in the text, or a void var when it is none or not safe to parse. */
juce::var parseJson (const juce::String& text, int maxDepth);
} // namespace instruments::safeparse
