// Profile files and state records come from disk and from host projects, damaged or hostile.
// Whatever they hold, the controller map either takes all of it and saves it back unchanged,
// or takes none of it and stays exactly as it was.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "instruments/SafeParsing.h"
#include "processor/StateBlob.h"

namespace starlyre::fuzz
{
namespace
{
using Map = instruments::ControllerMap;

/** A folder of its own under the system's temporary folder for the run, removed at the end. */
struct ScratchFolder
{
    ScratchFolder() : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("starlyre-fuzz-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

const juce::File& scratch()
{
    static const ScratchFolder instance;
    return instance.folder;
}

/** Restores the record into a map that holds the Akai profile, checking all-or-nothing. */
void restoreAllOrNothing (const juce::ValueTree& record)
{
    Map map ("Starlyre", true, juce::File());
    map.selectAkai();
    const auto before = map.state();
    const auto statusBefore = map.status();

    if (map.restoreState (record).failed())
    {
        check (map.state().isEquivalentTo (before), "a rejected record leaves the mapping as it was");
        check (map.status() == statusBefore, "a rejected record leaves the status as it was");
        return;
    }

    checkMapConsistent (map);
    check (map.status() == Map::Status::loaded, "an accepted record reports the profile loaded");

    // What was taken saves as a record and as a default file that both bring it back whole.
    const auto taken = map.state();
    Map fromRecord ("Starlyre", true, juce::File());
    check (fromRecord.restoreState (taken).wasOk(), "the saved record restores");
    check (fromRecord.state().isEquivalentTo (taken), "the saved record restores the same mapping");

    const auto defaultFile = scratch().getChildFile ("controller-default.json");
    check (Map::writeProfile (defaultFile, taken).wasOk(), "the mapping saves as a profile file");
    Map fromFile ("Starlyre", true, defaultFile);
    fromFile.loadDefaultProfile();
    check (fromFile.state().isEquivalentTo (taken), "the saved profile file brings the same mapping back");
}
} // namespace

int profileInput (const std::uint8_t* data, std::size_t size)
{
    ByteReader in (data, size);
    const bool asRecordText = in.flag();
    std::size_t count = 0;
    const auto* bytes = in.rest (count);

    if (asRecordText)
    {
        // A state record as it comes out of a host project's XML.
        const auto xml = instruments::safeparse::parseXml (bytes, count);
        if (xml != nullptr)
            keepWhatSavesBack (*xml);
        restoreAllOrNothing (xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree());
        return 0;
    }

    // A profile file as the player picks it, and as the saved default.
    const auto file = scratch().getChildFile ("Fuzzed Pads.json");
    check (file.replaceWithData (bytes, count), "the fuzzed file is written");

    const auto record = Map::readProfile (file);
    if (record.isValid())
        restoreAllOrNothing (record);

    Map map ("Starlyre", true, juce::File());
    map.selectAkai();
    const auto before = map.state();
    if (map.loadProfile (file).failed())
        check (map.state().isEquivalentTo (before), "a rejected file leaves the mapping as it was");
    else
        check (record.isValid() && map.profileDisplayName() == "Fuzzed Pads", "a loaded file is a custom profile named after it");

    return 0;
}
} // namespace starlyre::fuzz
