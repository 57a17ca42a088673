// Presets as programs, and the state blob a host stores with its project.
#include "../instruments/ControllerTestSupport.h"
#include "ProcessorHarness.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <random>
#include <thread>

namespace
{
using Binding = instruments::ControllerMap::Binding;

// Listens to every processor parameter between its construction and destruction, records each
// change by name in the order it arrives, and records separately the changes made while no gesture
// was open for that parameter.
struct ChangeRecorder : juce::AudioProcessorParameter::Listener
{
    explicit ChangeRecorder (StarlyreProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    ~ChangeRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override
    {
        changed.add (processor.getParameters()[index]->getName (100));
        // gestureOpen is indexed by the parameter's index and holds whether a begin has come
        // without its end yet.
        if (! gestureOpen[(size_t) index])
            changesOutsideGesture.add (processor.getParameters()[index]->getName (100));
    }

    void parameterGestureChanged (int index, bool starting) override { gestureOpen[(size_t) index] = starting; }

    StarlyreProcessor& processor;
    juce::StringArray changed, changesOutsideGesture;
    std::array<bool, 20> gestureOpen {};
};

// The processor's state as the host would store it.
juce::MemoryBlock saved (StarlyreProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// Reads a blob back into XML; juce returns nullptr when the bytes are not in its binary XML form.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

// Wraps XML in the binary form the host stores, so edited XML can be fed to setStateInformation.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

void restore (StarlyreProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// The normalised value of each parameter in parameter order, so two processors compare exactly and
// position by position.
std::vector<float> allValues (const StarlyreProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** Where a parameter must land when a saved value reads as the text. */
enum class Lands
{
    // The parameter's default value.
    onDefault,
    // The end of its range.
    onTop,
    // The start of its range.
    onBottom,
    // Zero clamped into the range, which is the range's start when that start lies above zero.
    nearZero
};

/** What a damaged project may hold instead of a parameter's value. */
const std::pair<const char*, Lands> hostileValues[] = {
    { "nan", Lands::onDefault },       { "-nan", Lands::onDefault },   { "inf", Lands::onDefault },
    { "-inf", Lands::onDefault },      { "", Lands::onDefault },       { "banana", Lands::onDefault },
    { "0.5 volts", Lands::onDefault }, { "1e300", Lands::onTop },      { "-1e300", Lands::onBottom },
    { "1e-300", Lands::nearZero },
};

// Checks both the plain value against the range and the normalised value the host sees against 0
// to 1, since the two could disagree after a bad restore.
void expectEveryParameterFiniteAndInRange (StarlyreProcessor& processor)
{
    for (const auto* id : starlyre::parameters::ids)
    {
        const auto& range = processor.parameters.getParameter (id)->getNormalisableRange();
        const float denormalised = processor.value (id);
        const float normalised = processor.parameters.getParameter (id)->getValue();
        EXPECT_TRUE (std::isfinite (denormalised) && denormalised >= range.start && denormalised <= range.end)
            << id << " holds " << denormalised;
        EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << id << " reports " << normalised << " to the host";
    }
}
} // namespace

TEST (Presets, NamesAndIndicesAreClamped)
{
    StarlyreProcessor processor;
    // An index below range falls to the first preset and one above range falls to the last, index
    // 5.
    EXPECT_EQ (processor.getProgramName (-1), "01  Ivory Sunday");
    EXPECT_EQ (processor.getProgramName (3), "04  Moonlight Glass");
    EXPECT_EQ (processor.getProgramName (9), "06  Late Night Latin");
    processor.setCurrentProgram (9);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    // Preset names are fixed: a rename leaves the name unchanged.
    processor.changeProgramName (5, "Renamed");
    EXPECT_EQ (processor.getProgramName (5), "06  Late Night Latin");
}

TEST (Presets, LoadingReportsOnlyChangedParametersInsideGestures)
{
    StarlyreProcessor processor;
    // These writes happen before the recorder is attached, so they are not recorded.
    processor.set ("rhythmOn", 1.0f, false);
    processor.set ("volume", -20.0f, false);
    processor.set ("tempo", 150.0f, false);
    ChangeRecorder recorder (processor);

    processor.loadPreset (3);

    EXPECT_EQ (processor.value ("voice"), 2.0f);
    EXPECT_EQ (processor.value ("rhythm"), 5.0f);
    EXPECT_EQ (processor.value ("quality"), 3.0f);
    EXPECT_NEAR (processor.value ("tone"), 0.6f, 1e-6f);
    EXPECT_NEAR (processor.value ("sustain"), 2.8f, 1e-3f);
    EXPECT_NEAR (processor.value ("space"), 0.32f, 1e-6f);
    // Loading the preset switches the rhythm off; volume and tempo keep the values set before the
    // load.
    EXPECT_EQ (processor.value ("rhythmOn"), 0.0f);
    EXPECT_EQ (processor.value ("volume"), -20.0f);
    EXPECT_EQ (processor.value ("tempo"), 150.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 3);

    // The four levels already had the preset's values: no notification for them.
    EXPECT_EQ (recorder.changed.joinIntoString (","),
               "Harp voice,Rhythm pattern,Chord type,Harp tone,Harp sustain seconds,Space,Rhythm on");
    EXPECT_TRUE (recorder.changesOutsideGesture.isEmpty()) << recorder.changesOutsideGesture.joinIntoString (",");
}

TEST (Presets, LoadingStopsThePerformanceAtTheNextBlock)
{
    Harness h;
    // A one-sample block with a note-on is enough to start the chord.
    h.note (1, 62);
    ASSERT_TRUE (ProcessorProbe::chordSounding (h.processor));
    h.processor.loadPreset (1);
    // loadPreset runs off the audio thread, so the chord stops only once the next block has run.
    h.block (16);
    EXPECT_FALSE (ProcessorProbe::chordSounding (h.processor));
    EXPECT_EQ (h.processor.getChordDescription(), "Choose a chord");
}

TEST (HostState, SaveAndRestoreBringsBackParametersProgramAndControllerMap)
{
    StarlyreProcessor original;
    original.loadPreset (4);
    const char* changes[][2] = { { "root", "9" },       { "tone", "0.123" },  { "volume", "-7.5" },
                                 { "autoBass", "0" },   { "hold", "0" },      { "sync", "0" },
                                 { "tempo", "133.3" },  { "octave", "-1" },   { "rhythmOn", "1" } };
    // Each text goes through juce's float parsing, so "133.3" is stored as the nearest float the
    // tempo parameter accepts.
    for (const auto& [id, text] : changes)
        original.set (id, juce::String (text).getFloatValue(), false);
    ASSERT_TRUE (original.controllerMap.setBinding (0, { 1, 10, 40, 0, true }).wasOk());
    ASSERT_TRUE (original.controllerMap.setBinding (9, { 2, 3, 70, 2, false }).wasOk());

    const auto blob = saved (original);
    const auto xml = xmlOf (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "StarlyreState");
    EXPECT_EQ (xml->getIntAttribute ("preset"), 4);
    // The parameter entries are followed by a single ControllerMap record, which comes last.
    ASSERT_EQ (xml->getNumChildElements(), 21);
    EXPECT_EQ (xml->getChildElement (20)->getTagName(), "ControllerMap");

    StarlyreProcessor copy;
    restore (copy, blob);
    EXPECT_EQ (allValues (copy), allValues (original));
    EXPECT_EQ (copy.getCurrentProgram(), 4);
    EXPECT_TRUE (copy.controllerMap.binding (0) == Binding ({ 1, 10, 40, 0, true }));
    EXPECT_TRUE (copy.controllerMap.binding (9) == Binding ({ 2, 3, 70, 2, false }));

    // Saving twice keeps a single map record.
    restore (copy, saved (copy));
    EXPECT_EQ (xmlOf (saved (copy))->getNumChildElements(), 21);
}

TEST (HostState, LegacyBlobsSwitchTheLegacyMappingOnUnlessTheySayOtherwise)
{
    struct Case
    {
        const char* midiEnabled; // nullptr: the blob has no entry for it
        bool expectLegacy;
    };
    for (const auto& c : { Case { nullptr, true }, Case { "0", false }, Case { "1", true } })
    {
        SCOPED_TRACE (c.midiEnabled == nullptr ? "absent" : c.midiEnabled);
        // A state written by hand with no ControllerMap record and only the parameters the case
        // needs.
        juce::XmlElement xml ("StarlyreState");
        xml.setAttribute ("preset", 2);
        auto* root = xml.createNewChildElement ("PARAM");
        root->setAttribute ("id", "root");
        root->setAttribute ("value", 5);
        if (c.midiEnabled != nullptr)
        {
            auto* legacy = xml.createNewChildElement ("PARAM");
            legacy->setAttribute ("id", "midiEnabled");
            legacy->setAttribute ("value", c.midiEnabled);
        }

        Harness h;
        ASSERT_TRUE (h.processor.controllerMap.setBinding (3, { 1, 2, 50, 0, true }).wasOk());
        restore (h.processor, blobOf (xml));
        // The mapping change from the restore takes effect at the next block, so a block runs
        // before the map is read.
        h.block (16);

        EXPECT_EQ (h.processor.value ("midiEnabled"), c.expectLegacy ? 1.0f : 0.0f);
        EXPECT_EQ (h.processor.value ("root"), 5.0f);
        EXPECT_EQ (h.processor.getCurrentProgram(), 2);
        const auto pad = h.processor.controllerMap.binding (0);
        // Under the legacy mapping, slot 0 is bound on channel 10 to note 36; without it, the slot
        // is empty.
        EXPECT_EQ (pad.kind, c.expectLegacy ? 1 : 0);
        if (c.expectLegacy)
        {
            EXPECT_EQ (pad.channel, 10);
            EXPECT_EQ (pad.number, 36);
        }
        // With the legacy switch off, slot 3's earlier binding is cleared as well; with it on, the
        // slot holds the legacy table's entry.
        EXPECT_EQ (h.processor.controllerMap.binding (3).kind, c.expectLegacy ? 1 : 0)
            << "the old binding never survives a legacy blob";
    }
}

TEST (HostState, AnInvalidMapRecordRestoresParametersAndFallsBackToGeneric)
{
    StarlyreProcessor original;
    original.set ("tempo", 99.0f, false);
    ASSERT_TRUE (original.controllerMap.setBinding (2, { 2, 1, 20, 0, true }).wasOk());
    auto xml = xmlOf (saved (original));
    auto* map = xml->getChildByName ("ControllerMap");
    ASSERT_NE (map, nullptr);
    // A version that is not a number makes the map record unreadable while the parameter entries
    // stay whole.
    map->setAttribute ("version", "banana");

    StarlyreProcessor copy;
    ASSERT_TRUE (copy.controllerMap.setBinding (5, { 1, 1, 77, 0, true }).wasOk());
    restore (copy, blobOf (*xml));
    EXPECT_EQ (copy.value ("tempo"), 99.0f);
    for (int slot = 0; slot < instruments::ControllerMap::slotCount; ++slot)
        EXPECT_EQ (copy.controllerMap.binding (slot).kind, 0) << slot;
    EXPECT_EQ (copy.controllerMap.profileKind(), instruments::ControllerMap::ProfileKind::generic);
}

TEST (HostState, TheSavedStateHoldsOneMapRecordTheCurrentMappings)
{
    // A host blob may carry a second controller-map record; only the instrument's own mapping
    // goes back to the host, and the saved state restores to itself.
    StarlyreProcessor original;
    ASSERT_TRUE (original.controllerMap.setBinding (4, { 1, 3, 64, 0, true }).wasOk());
    const auto good = xmlOf (saved (original));
    const auto* goodMap = good->getChildByName ("ControllerMap");
    ASSERT_NE (goodMap, nullptr);
    // A map record that holds only a version attribute and no bindings.
    juce::XmlElement damagedMap ("ControllerMap");
    damagedMap.setAttribute ("version", 1);

    struct Case
    {
        const char* name;
        const juce::XmlElement* first;
        const juce::XmlElement* second;
        bool restoresTheBinding;
    };
    for (const auto& c : { Case { "damaged, then whole", &damagedMap, goodMap, false },
                           Case { "whole, then damaged", goodMap, &damagedMap, true },
                           Case { "whole twice", goodMap, goodMap, true } })
    {
        SCOPED_TRACE (c.name);
        juce::XmlElement xml (*good);
        xml.deleteAllChildElementsWithTagName ("ControllerMap");
        // One record goes among the parameter entries at child index 3 and the other at the end.
        // The cases show that the first record decides the mapping and a later one is ignored.
        xml.insertChildElement (new juce::XmlElement (*c.first), 3);
        xml.addChildElement (new juce::XmlElement (*c.second));

        StarlyreProcessor copy;
        restore (copy, blobOf (xml));
        EXPECT_EQ (copy.controllerMap.binding (4).kind, c.restoresTheBinding ? 1 : 0);

        const auto first = saved (copy);
        const auto document = xmlOf (first);
        std::vector<const juce::XmlElement*> records;
        for (auto* child : document->getChildWithTagNameIterator ("ControllerMap"))
            records.push_back (child);
        ASSERT_EQ (records.size(), 1u);
        // The single record saved is the map's current state, whichever record was read.
        EXPECT_TRUE (records.front()->isEquivalentTo (copy.controllerMap.state().createXml().get(), false));

        restore (copy, first);
        EXPECT_EQ (saved (copy), first);
        EXPECT_EQ (copy.controllerMap.binding (4).kind, c.restoresTheBinding ? 1 : 0);
    }
}

TEST (HostState, ForeignOrDamagedBlobsChangeNothing)
{
    Harness h;
    h.setParameter ("tempo", 140.0f);
    h.processor.loadPreset (2);
    ASSERT_TRUE (h.processor.controllerMap.setBinding (1, { 1, 4, 44, 0, true }).wasOk());
    h.block (16);
    h.note (1, 60);
    const auto before = allValues (h.processor);
    const auto mapBefore = h.processor.controllerMap.state().toXmlString();

    juce::XmlElement foreign ("OtherPluginState");
    foreign.setAttribute ("preset", 4);
    const auto foreignBlob = blobOf (foreign);
    // A root tag of another name, bytes that are not a blob, and a null pointer with size zero are
    // each rejected before anything changes.
    restore (h.processor, foreignBlob);
    const char garbage[] = "definitely not a state blob";
    h.processor.setStateInformation (garbage, (int) sizeof (garbage));
    h.processor.setStateInformation (nullptr, 0);
    // A block runs so that any reset queued by the restores would have happened.
    h.block (16);

    EXPECT_EQ (allValues (h.processor), before);
    EXPECT_EQ (h.processor.getCurrentProgram(), 2);
    EXPECT_EQ (h.processor.controllerMap.state().toXmlString(), mapBefore);
    EXPECT_TRUE (ProcessorProbe::chordSounding (h.processor)) << "no reset was requested";
}

namespace
{
/** A blob in the wrapped form around XML text exactly as given, as a damaged or edited project holds it. */
juce::MemoryBlock blobOfText (const std::string& text)
{
    // Builds the same wrapper that copyXmlToBinary writes: the four marker bytes, then a 32-bit
    // little-endian length that counts the terminating null, then the text. For "<a/>" the length
    // is 5.
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size() + 1);
    blob.append (&length, 4);
    blob.append (text.c_str(), text.size() + 1);
    return blob;
}

std::string savedText (StarlyreProcessor& processor)
{
    // The saved XML as one line of text, so edits can be made by plain string replacement.
    return xmlOf (saved (processor))->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
}

void replaceOnce (std::string& text, const std::string& from, const std::string& to)
{
    // Only the first occurrence is replaced, and a missing one fails the test.
    const auto at = text.find (from);
    ASSERT_NE (at, std::string::npos) << from;
    text.replace (at, from.size(), to);
}
} // namespace

TEST (HostState, TextAndNamesThatCannotBeSavedBackAreDropped)
{
    StarlyreProcessor original;
    original.set ("tone", 0.25f, false);
    ASSERT_TRUE (original.controllerMap.setBinding (3, { 1, 2, 50, 0, true }).wasOk());
    auto text = savedText (original);
    // Adds stray text and an attribute whose name begins with a digit. Neither can be written back
    // as XML.
    replaceOnce (text, "<PARAM id=\"tone\"", "edited by hand<PARAM 0note=\"x\" id=\"tone\"");
    // Adds an element whose name begins with a digit, and stray text, inside the map record.
    replaceOnce (text, "</ControllerMap>", "<9slot kind=\"1\"/>  notes  </ControllerMap>");

    StarlyreProcessor copy;
    restore (copy, blobOfText (text));
    EXPECT_EQ (allValues (copy), allValues (original));
    EXPECT_EQ (copy.controllerMap.state().toXmlString(), original.controllerMap.state().toXmlString());
    // The saved text matches the original's, so the stray text and bad names are dropped on
    // restore and never saved back.
    EXPECT_EQ (savedText (copy), savedText (original));
}

TEST (HostState, TextThatIsNotUtf8IsReadAsWindows1252)
{
    StarlyreProcessor original;
    original.set ("tone", 0.25f, false);
    ASSERT_TRUE (original.controllerMap.setBinding (3, { 1, 2, 50, 0, true }).wasOk());
    auto text = savedText (original);
    // Only this single byte in the text is not valid UTF-8.
    replaceOnce (text, "Custom controller", "Caf\xe9 pads"); // a lone Latin-1 byte, as an older editor may have saved it

    StarlyreProcessor copy;
    restore (copy, blobOfText (text));
    EXPECT_EQ (allValues (copy), allValues (original));
    // The name comes back as the same character encoded in UTF-8, read the Windows-1252 way.
    EXPECT_EQ (copy.controllerMap.profileDisplayName(), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 pads")));
    EXPECT_TRUE (copy.controllerMap.binding (3) == Binding ({ 1, 2, 50, 0, true }));
}

namespace
{
void replaceEvery (std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes past the inserted text, so a replacement that contains its own pattern is
    // not matched again. Replacing "</ControllerMap>" with "<?note?>x</ControllerMap>" (25
    // characters) at p resumes at p + 25.
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
        text.replace (at, from.size(), to);
}

/** Restores the blob on a thread of its own and tells whether the call returned in time. A
    restore that never returns keeps its processor and blob, so the test fails instead of hanging. */
bool restoreReturnsWithin (std::chrono::seconds limit, std::shared_ptr<StarlyreProcessor> processor, juce::MemoryBlock blob)
{
    // The promise, processor and blob are held by shared pointers and copies in the detached
    // thread, so a restore still running after the test gives up keeps everything it uses alive.
    auto returned = std::make_shared<std::promise<void>>();
    auto done = returned->get_future();
    std::thread ([processor, blob = std::move (blob), returned] {
        restore (*processor, blob);
        returned->set_value();
    }).detach();
    // True only when the restore thread set the promise within the limit.
    return done.wait_for (limit) == std::future_status::ready;
}
} // namespace

TEST (HostState, TextTheParserCannotTakeIsRejectedAndTheRestoreReturns)
{
    StarlyreProcessor original;
    original.set ("tone", 0.25f, false);
    ASSERT_TRUE (original.controllerMap.setBinding (3, { 1, 2, 50, 0, true }).wasOk());
    const auto saved = savedText (original);

    struct Case
    {
        const char* what;
        std::string text;
    };
    const auto edited = [&saved] (const std::string& from, const std::string& to)
    {
        auto text = saved;
        replaceEvery (text, from, to);
        return text;
    };
    const Case cases[] {
        { "an instruction followed by text in the map record", edited ("</ControllerMap>", "<?note?>x</ControllerMap>") },
        { "an instruction, a space and text between parameters", edited ("<PARAM id=\"tone\"", "<?note?> x<PARAM id=\"tone\"") },
        { "the root tag in another case", edited ("StarlyreState", "StarLyreState") },
        { "a document type whose entities rewrite the text",
          "<!DOCTYPE StarlyreState [<!ENTITY t \"0.9\">]>" + edited ("value=\"0.25\"", "value=\"&t;\"") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // replaceEvery does not fail when its pattern is missing, so the edit is confirmed here.
        ASSERT_NE (c.text, saved);
        const auto copy = std::make_shared<StarlyreProcessor>();
        const auto before = allValues (*copy);
        const auto mapBefore = copy->controllerMap.state().toXmlString();

        // On a timeout the processor may still be in use by the detached thread, so nothing else
        // is checked for this case.
        if (! restoreReturnsWithin (std::chrono::seconds (10), copy, blobOfText (c.text)))
        {
            ADD_FAILURE() << "the restore never returned";
            continue;
        }
        // canRestoreState must turn down the same text that the restore left without effect.
        EXPECT_FALSE (copy->canRestoreState (blobOfText (c.text).getData(), (int) blobOfText (c.text).getSize()));
        EXPECT_EQ (allValues (*copy), before);
        EXPECT_EQ (copy->controllerMap.state().toXmlString(), mapBefore);
    }
}

TEST (HostState, BlobsAreReadSafelyAtAnyAddressInAnyTextEncoding)
{
    StarlyreProcessor original;
    original.set ("tempo", 97.5f, false);
    const auto text = juce::String (savedText (original));

    // The document as UTF-16 with its byte-order mark, one byte past an aligned address.
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    // The length counts the two byte-order-mark bytes plus two bytes for each character, with no
    // terminating null.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (2 + 2 * text.length()));
    blob.append (&length, 4);
    blob.append ("\xff\xfe", 2);
    for (const auto c : juce::String (text))
    {
        // Each character is stored as one little-endian 16-bit unit, following the mark that
        // announces that order.
        const auto unit = juce::ByteOrder::swapIfBigEndian ((juce::uint16) c);
        blob.append (&unit, 2);
    }
    // The blob is copied one byte into a larger block, so the data pointer handed over is not on
    // an aligned address.
    juce::MemoryBlock shifted (blob.getSize() + 1);
    shifted.copyFrom (blob.getData(), 1, blob.getSize());

    StarlyreProcessor copy;
    // The size passed excludes the leading pad byte.
    copy.setStateInformation (juce::addBytesToPointer (shifted.getData(), 1), (int) blob.getSize());
    EXPECT_EQ (allValues (copy), allValues (original));
}

TEST (HostState, MutatedBlobsNeverCrashOrHalfApplyTheMap)
{
    StarlyreProcessor original;
    original.set ("tone", 0.77f, false);
    ASSERT_TRUE (original.controllerMap.setBinding (8, { 2, 1, 24, 1, false }).wasOk());
    const auto valid = saved (original);

    std::mt19937 random (11);
    for (int round = 0; round < 400; ++round)
    {
        auto damaged = valid;
        // In one round of every four, one of the first twenty child entries gets a hostile value
        // before any bits are flipped.
        if (round % 4 == 1)
        {
            auto xml = xmlOf (valid);
            const auto* text = hostileValues[std::uniform_int_distribution<size_t> (
                0, std::size (hostileValues) - 1) (random)].first;
            xml->getChildElement (std::uniform_int_distribution<int> (0, 19) (random))->setAttribute ("value", text);
            damaged = blobOf (*xml);
        }
        auto* bytes = static_cast<char*> (damaged.getData());
        // Between one and six single-bit flips, each at a random byte, which may hit the marker,
        // the length or the text.
        const int flips = std::uniform_int_distribution<int> (1, 6) (random);
        for (int f = 0; f < flips; ++f)
            bytes[std::uniform_int_distribution<size_t> (0, damaged.getSize() - 1) (random)] ^=
                (char) (1 << std::uniform_int_distribution<int> (0, 7) (random));
        // In every third round the blob is also cut to a random length, which may be zero.
        if (round % 3 == 0)
            damaged.setSize (std::uniform_int_distribution<size_t> (0, damaged.getSize()) (random));

        StarlyreProcessor copy;
        restore (copy, damaged);
        // Whatever was accepted, every slot obeys its rules and no source is used twice,
        // and no parameter holds a value the host could not show.
        SCOPED_TRACE (round);
        // Only rules that any accepted state must keep are checked, since a mutation may or may
        // not be accepted.
        instruments::test::expectConsistentMapping (copy.controllerMap);
        expectEveryParameterFiniteAndInRange (copy);
    }
}

TEST (HostState, ValuesThatAreNotNumbersRestoreAsDefaultsAndHugeOnesAsTheNearestEnd)
{
    struct Victim
    {
        const char* id;
        float before, fallback, bottom, top;
    };
    // Each starting value differs from the fallback, so a value left untouched by the restore
    // fails the onDefault cases.
    const Victim victims[] = {
        { "tone", 0.25f, 0.52f, 0.0f, 1.0f },  { "sustain", 3.0f, 1.4f, 0.08f, 6.0f },
        { "quality", 4.0f, 0.0f, 0.0f, 6.0f }, { "hold", 0.0f, 1.0f, 0.0f, 1.0f },
        { "octave", -1.0f, 0.0f, -1.0f, 1.0f },
    };
    StarlyreProcessor fresh;
    const auto valid = xmlOf (saved (fresh));

    for (const auto& victim : victims)
        for (const auto& [text, lands] : hostileValues)
        {
            SCOPED_TRACE (juce::String (victim.id) + " = \"" + text + "\"");
            juce::XmlElement damaged (*valid);
            auto* entry = damaged.getChildByAttribute ("id", victim.id);
            ASSERT_NE (entry, nullptr);
            entry->setAttribute ("value", text);

            StarlyreProcessor copy;
            copy.set (victim.id, victim.before, false);
            restore (copy, blobOf (damaged));

            // Chooses the expected value from the case. For nearZero, zero is clamped into the
            // range: sustain lands on 0.08, octave on 0 and tone on 0.
            const float expected = lands == Lands::onDefault ? victim.fallback
                                   : lands == Lands::onTop   ? victim.top
                                   : lands == Lands::onBottom
                                       ? victim.bottom
                                       : juce::jlimit (victim.bottom, victim.top, 0.0f);
            EXPECT_NEAR (copy.value (victim.id), expected, 1e-6f);
            expectEveryParameterFiniteAndInRange (copy);

            // The host saves back what it restored, and that survives the next session unchanged.
            const auto first = saved (copy);
            StarlyreProcessor next;
            restore (next, first);
            // The restored value is saved back and read again unchanged, byte for byte.
            EXPECT_TRUE (saved (next) == first);
            EXPECT_EQ (allValues (next), allValues (copy));
        }
}

TEST (HostState, TheSavedProgramIsReadAsAnIndexWithinRange)
{
    // An index above range falls to the last preset (5). A negative index, or text that is not a
    // number, gives 0.
    const std::pair<const char*, int> cases[] = { { "3", 3 }, { "99", 5 }, { "-3", 0 }, { "banana", 0 }, { "nan", 0 }, { "", 0 } };
    for (const auto& [stored, expected] : cases)
    {
        SCOPED_TRACE (stored);
        StarlyreProcessor original;
        auto xml = xmlOf (saved (original));
        xml->setAttribute ("preset", stored);
        StarlyreProcessor copy;
        // The copy starts on program 2, so an expected 0 shows that the restored value replaced
        // it.
        copy.setCurrentProgram (2);
        restore (copy, blobOf (*xml));
        EXPECT_EQ (copy.getCurrentProgram(), expected);
    }
}

TEST (HostState, ChordDescriptionNamesTheChordOnShow)
{
    Harness h;
    EXPECT_EQ (h.processor.getChordDescription(), "Choose a chord");
    h.processor.requestChord (6, 2, true);
    // requestChord is seen only after a block runs, so the description changes after this block.
    h.block (8);
    EXPECT_EQ (h.processor.getChordDescription(), "F#7");
    h.processor.requestChord (11, 5, true);
    h.block (8);
    // Root 11 with chord type 5 is named Bdim7.
    EXPECT_EQ (h.processor.getChordDescription(), "Bdim7");
}
