#include "processor/StateBlob.h"

#include "instruments/SafeParsing.h"

#include <set>
#include <utility>
#include <vector>

namespace starlyre
{
namespace
{
constexpr juce::uint32 wrappedXmlTag = 0x21324356;
constexpr int headerBytes = 8;

/** The framework's reader keeps an attribute that is named twice, or with a name it could not
    write, as it stands; a value tree built from it answers with the first of two values and
    writes both back. The first of each name wins, as when reading it. */
void keepFirstWellNamedAttributes (juce::XmlElement& xml)
{
    std::vector<std::pair<juce::String, juce::String>> kept;
    std::set<juce::String> names;

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        if (const auto& name = xml.getAttributeName (i); juce::XmlElement::isValidXmlName (name) && names.insert (name).second)
            kept.emplace_back (name, xml.getAttributeValue (i));

    if ((int) kept.size() == xml.getNumAttributes())
        return;

    xml.removeAllAttributes();
    for (const auto& [name, value] : kept)
        xml.setAttribute (name, value);
}
} // namespace

// The framework's own reader takes the text as UTF-8 unchecked, and its XML parser then runs
// past the end of a damaged multi-byte sequence; the safe parser reads text that is not UTF-8
// as Windows-1252 instead, so a damaged name keeps the rest of the session, and turns away
// text the framework's parser would never return from.
std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, int size)
{
    if (data == nullptr || size <= headerBytes || juce::ByteOrder::littleEndianInt (data) != wrappedXmlTag)
        return {};

    const auto declared = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const int length = (int) juce::jmin ((juce::uint32) (size - headerBytes), declared);
    if (length <= 0)
        return {};

    auto xml = instruments::safeparse::parseXml (juce::addBytesToPointer (data, headerBytes), (size_t) length);
    if (xml != nullptr)
        keepWhatSavesBack (*xml);
    return xml;
}

void keepWhatSavesBack (juce::XmlElement& xml)
{
    xml.deleteAllTextElements();
    keepFirstWellNamedAttributes (xml);

    for (auto* child = xml.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (juce::XmlElement::isValidXmlName (child->getTagName()))
            keepWhatSavesBack (*child);
        else
            xml.removeChildElement (child, true);
        child = next;
    }
}
} // namespace starlyre
