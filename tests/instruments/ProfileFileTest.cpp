/*
 * Tests how ControllerMap saves and loads its JSON profile files, handles the default file, resets
 * it, reports save failures and copes with damaged input. The ProfileFiles fixture gives each test
 * a new temporary folder and a reference text made by saving the Akai profile. Most tests edit
 * that text, write it to a file and load it. The parameterised cases each make one edit and expect
 * either success or an exact error message; on failure they check that the mapping and the learn
 * slot are unchanged and that the same file, used as a default, is ignored. A seeded random loop
 * checks the same all-or-nothing rule over many damaged files.
 */
#include "ControllerTestSupport.h"

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace instruments::test
{
namespace
{
// These are compared exactly against getErrorMessage, so any change to ControllerMap's wording
// must be made here too.
const char* const notAProfile = "This file is not a valid Starlyre/Tulis controller profile.";
const char* const couldNotSave = "Could not save the controller profile.";
const char* const loadedText = "Controller profile loaded. Sound presets will preserve these assignments.";

// A failing ASSERT here returns only from this void helper, not from the calling test.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// If loading fails the block stays empty, so an unreadable file reads back as an empty string.
std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString().toStdString();
}

/** Replaces the first occurrence, failing the test when the text has none. */
std::string replaceFirst (std::string text, const std::string& from, const std::string& to)
{
    // EXPECT rather than ASSERT: a case whose pattern is absent fails without stopping the test,
    // names the pattern, and goes on with the text unchanged.
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;

    if (at != std::string::npos)
        text.replace (at, from.size(), to);

    return text;
}

class ProfileFiles : public ::testing::Test
{
protected:
    /** The text a map with the Akai profile saves. */
    std::string akaiProfileText()
    {
        // Because the file is named source.json, the saved "name" member reads "source", which
        // DefaultWithoutProfileOrName searches for.
        ControllerMap source ("Starlyre", true, juce::File());
        source.selectAkai();
        const auto file = folder.child ("source.json");
        EXPECT_TRUE (source.saveProfile (file).wasOk());
        return readBytes (file);
    }

    juce::File defaultIn (const char* path) const { return folder.child (path); }

    // Google Test builds a new fixture for each test, so every test gets its own folder, and the
    // folder is deleted when the fixture is destroyed.
    TemporaryFolder folder;
};

TEST_F (ProfileFiles, SavedAkaiProfileLoadsAsACustomProfileNamedAfterTheFile)
{
    ControllerMap saver ("Starlyre", true, juce::File());
    saver.selectAkai();
    const auto file = folder.child ("Pads.json");

    ASSERT_TRUE (saver.saveProfile (file).wasOk());

    const auto text = readBytes (file);
    // rfind with start 0 checks for a prefix. The file must begin with exactly this header and
    // first binding, in this member order and with single spaces. The "name" is taken from the
    // file name without its extension.
    EXPECT_EQ (text.rfind ("{\"format\": \"KivInstrumentsController\", \"version\": 1, \"profile\": 1, \"name\": \"Pads\", "
                           "\"bindings\": [{\"slot\": 0, \"kind\": 1, \"channel\": 10, \"number\": 36, \"mode\": 0, "
                           "\"pickup\": true}, ",
                           0),
               0u)
        << text;
    // The whole record is on one line with no trailing newline.
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.back(), '}');

    ControllerMap loader ("Starlyre", true, juce::File());
    // Learning is started before the load to show that a successful load cancels it (learningSlot
    // becomes -1).
    loader.beginLearn (3);
    const auto result = loader.loadProfile (file);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    // loadProfile reports custom even though the file stores profile 1. A default load keeps the
    // stored kind instead, as NewInstancesStartWithTheSavedDefaultAndItsKind shows.
    EXPECT_EQ (loader.profileKind(), ProfileKind::custom);
    EXPECT_EQ (loader.profileDisplayName(), "Pads");
    EXPECT_EQ (loader.learningSlot(), -1);
    EXPECT_EQ (loader.statusText(), loadedText);

    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
        EXPECT_EQ (loader.binding (slot), saver.binding (slot)) << "slot " << slot;
}

TEST_F (ProfileFiles, NamesOutsideAsciiSurviveTheRoundTrip)
{
    // The name contains non-ASCII UTF-8 bytes. It reaches the profile through the saved file's
    // name and then has to survive being written to and read back from default.json.
    const auto name = juce::String::fromUTF8 ("Pads \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb9");
    ControllerMap first ("Starlyre", true, folder.child ("default.json"));
    ASSERT_TRUE (first.saveProfile (folder.child (name + ".json")).wasOk());
    // Loading takes the display name from the file name; makeDefault then stores that name in
    // default.json.
    ASSERT_TRUE (first.loadProfile (folder.child (name + ".json")).wasOk());
    ASSERT_TRUE (first.makeDefault().wasOk());

    ControllerMap second ("Starlyre", true, folder.child ("default.json"));
    second.loadDefaultProfile();

    EXPECT_EQ (second.profileDisplayName(), name);
}

//==============================================================================
struct FileCase
{
    const char* name;
    // Receives the reference Akai profile text and returns the bytes to write to the file.
    std::function<std::string (const std::string&)> edit;
    const char* message; // nullptr: the load succeeds
};

// Google Test calls this to print a parameter, so failures show the case name instead of raw
// bytes.
void PrintTo (const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

std::function<std::string (const std::string&)> replacing (std::string from, std::string to)
{
    return [=] (const std::string& text) { return replaceFirst (text, from, to); };
}

std::string paddedTo (const std::string& text, size_t size)
{
    // size must not be below text.size(), because the unsigned subtraction would wrap.
    return text + std::string (size - text.size(), ' ');
}

class ProfileFileCases : public ProfileFiles, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P (ProfileFileCases, LoadAllOrNothing)
{
    const auto& c = GetParam();
    const auto file = folder.child ("Stage.json");
    writeBytes (file, c.edit (akaiProfileText()));

    ControllerMap map ("Starlyre", true, juce::File());
    // Slot 9 gets a non-default source and slot 1 is put into learning, so the test can show that
    // a failed load leaves both untouched.
    ASSERT_TRUE (map.setBinding (9, ccSource (5, 5, 2, false)).wasOk());
    map.beginLearn (1);
    const auto before = mappingText (map);

    const auto result = map.loadProfile (file);

    if (c.message == nullptr)
    {
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // A successful load takes the name "Stage" from the file name and keeps the Akai first
        // binding, note 36 on channel 10.
        EXPECT_EQ (map.profileDisplayName(), "Stage");
        EXPECT_EQ (map.binding (0), noteSource (10, 36));
        expectConsistentMapping (map);
        return;
    }

    EXPECT_EQ (result.getErrorMessage(), c.message);
    EXPECT_EQ (mappingText (map), before);
    EXPECT_EQ (map.learningSlot(), 1);

    // As a default file it is ignored silently: a new instance starts as constructed.
    ControllerMap fresh ("Starlyre", true, file);
    // The damaged file is passed as the default file, and the result must match makeMap, which has
    // no default.
    fresh.loadDefaultProfile();
    EXPECT_EQ (mappingText (fresh), mappingText (makeMap()));
}

// Each case makes one edit, and the lambda names each test after its case. The numeric cases probe
// the parser's limits. 18446744073709551617 is 2^64 + 1, which would become 1 if the value wrapped
// modulo 2^64. 2147483648 is one past the largest 32-bit int. -2147483648 is the smallest 32-bit
// int: it parses, but it is rejected as a slot. SixteenBindings cuts before slot 16 and closes the
// array and object, leaving slots 0 to 15. A file of exactly 65536 bytes loads, while 65537 bytes
// does not.
INSTANTIATE_TEST_SUITE_P (
    ProfileFiles,
    ProfileFileCases,
    ::testing::Values (
        FileCase { "Unchanged", [] (auto& text) { return text; }, nullptr },
        FileCase { "ExtraMembersIgnored", replacing ("\"version\": 1,", "\"version\": 1, \"extra\": {\"a\": [1, 2.5]},"),
                   nullptr },
        FileCase { "ExactlyTheSizeLimit", [] (auto& text) { return paddedTo (text, 65536); }, nullptr },
        FileCase { "OneByteOverTheSizeLimit", [] (auto& text) { return paddedTo (text, 65537); }, notAProfile },
        FileCase { "FormatWithTrailingBlank", replacing ("Controller\"", "Controller \""), notAProfile },
        FileCase { "FormatMissing", replacing ("\"format\": \"KivInstrumentsController\", ", ""), notAProfile },
        FileCase { "VersionWithFraction", replacing ("\"version\": 1", "\"version\": 1.0"), notAProfile },
        FileCase { "VersionAsText", replacing ("\"version\": 1", "\"version\": \"1\""), notAProfile },
        FileCase { "VersionTwo", replacing ("\"version\": 1", "\"version\": 2"), notAProfile },
        FileCase { "VersionThatWrapsTo1", replacing ("\"version\": 1", "\"version\": 18446744073709551617"),
                   notAProfile },
        FileCase { "PickupAsNumber", replacing ("\"pickup\": true", "\"pickup\": 1"), notAProfile },
        FileCase { "SlotAsText", replacing ("\"slot\": 0", "\"slot\": \"0\""), notAProfile },
        FileCase { "NumberWithFraction", replacing ("\"number\": 36", "\"number\": 36.0"), notAProfile },
        FileCase { "MinusWithoutDigits", replacing ("\"channel\": 10", "\"channel\": -/"), notAProfile },
        FileCase { "SlotBeyond32Bits", replacing ("\"slot\": 0", "\"slot\": 2147483648"), notAProfile },
        FileCase { "ModeMissing", replacing ("\"mode\": 0, ", ""), notAProfile },
        FileCase { "SixteenBindings",
                   [] (auto& text) { return text.substr (0, text.find (", {\"slot\": 16")) + "]}"; }, notAProfile },
        FileCase { "BindingsAsObject", replacing ("\"bindings\": [", "\"bindings\": {\"x\": ["), notAProfile },
        FileCase { "BindingThatIsANumber",
                   replacing ("{\"slot\": 0, \"kind\": 1, \"channel\": 10, \"number\": 36, \"mode\": 0, \"pickup\": true}",
                              "5"),
                   notAProfile },
        FileCase { "TopLevelArray", [] (auto& text) { return "[" + text + "]"; }, notAProfile },
        FileCase { "Truncated", [] (auto& text) { return text.substr (0, text.size() / 2); }, notAProfile },
        FileCase { "Empty", [] (auto&) { return std::string(); }, notAProfile },
        FileCase { "DeeplyNested",
                   [] (auto& text) { return replaceFirst (text, "\"version\": 1,", "\"x\": " + std::string (30000, '[') + ","); },
                   notAProfile },
        FileCase { "ChannelZero", replacing ("\"channel\": 10", "\"channel\": 0"),
                   "Invalid source, channel, controller number or encoding." },
        FileCase { "SlotTwice", replacing ("\"slot\": 1,", "\"slot\": 0,"), "Duplicate or invalid controller slot." },
        FileCase { "SmallestSlot", replacing ("\"slot\": 1,", "\"slot\": -2147483648,"),
                   "Duplicate or invalid controller slot." },
        FileCase { "KnobWithNote", replacing ("\"slot\": 8, \"kind\": 2", "\"slot\": 8, \"kind\": 1"),
                   "Invalid source, channel, controller number or encoding." }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (ProfileFiles, DefaultFileLocation)
{
    // For a map built by makeMap, the default lives under the user application data folder; a file
    // passed to the constructor replaces that location.
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Kiv Instruments/Starlyre/controller-default.json");

    EXPECT_EQ (makeMap().defaultFile(), expected);
    EXPECT_EQ (ControllerMap ("Starlyre", true, folder.child ("mine.json")).defaultFile(), folder.child ("mine.json"));
}

TEST_F (ProfileFiles, NewInstancesStartWithTheSavedDefaultAndItsKind)
{
    struct Case
    {
        const char* name;
        std::function<void (ControllerMap&)> setUp;
        ProfileKind kind;
        const char* displayName;
    };

    // In the custom case, saving and then loading makes the map custom and named after the file.
    // The later setBinding shows that edits made after the load are stored in the default too. An
    // ASSERT inside the lambda returns only from the lambda.
    const Case cases[] = {
        { "generic", [] (ControllerMap& m) { m.selectGeneric(); }, ProfileKind::generic, "Generic keyboard" },
        { "akai", [] (ControllerMap& m) { m.selectAkai(); }, ProfileKind::akai, "Akai MPK mini IV" },
        { "custom",
          [this] (ControllerMap& m)
          {
              m.selectAkai();
              ASSERT_TRUE (m.saveProfile (folder.child ("Live Set.json")).wasOk());
              ASSERT_TRUE (m.loadProfile (folder.child ("Live Set.json")).wasOk());
              ASSERT_TRUE (m.setBinding (12, ccSource (3, 70, 3, false)).wasOk());
          },
          ProfileKind::custom, "Live Set" },
    };

    for (const auto& c : cases)
    {
        // The path runs through folders that do not exist yet, so makeDefault has to create them.
        const auto file = folder.child (juce::String ("missing/") + c.name + "/controller-default.json");
        ControllerMap maker ("Starlyre", true, file);
        c.setUp (maker);
        const auto before = mappingText (maker);

        ASSERT_TRUE (maker.makeDefault().wasOk()) << c.name;
        // Making a default must not change the current mapping.
        EXPECT_EQ (mappingText (maker), before);

        ControllerMap next ("Starlyre", true, file);
        next.loadDefaultProfile();

        EXPECT_EQ (next.profileKind(), c.kind) << c.name;
        EXPECT_EQ (next.profileDisplayName(), c.displayName) << c.name;
        EXPECT_EQ (mappingText (next), before) << c.name;
    }
}

TEST_F (ProfileFiles, DefaultWithoutProfileOrName)
{
    const auto file = folder.child ("controller-default.json");
    const auto text = akaiProfileText();

    // Without "profile" the kind falls back to generic and takes the generic display name, but the
    // stored bindings are kept.
    writeBytes (file, replaceFirst (text, "\"profile\": 1, ", ""));
    ControllerMap withoutKind ("Starlyre", true, file);
    withoutKind.loadDefaultProfile();
    EXPECT_EQ (withoutKind.profileKind(), ProfileKind::generic);
    EXPECT_EQ (withoutKind.profileDisplayName(), "Generic keyboard");
    EXPECT_EQ (withoutKind.binding (0), noteSource (10, 36)); // the bindings stay as stored

    // With profile 2 (custom) and no "name", the display name falls back to "Custom controller".
    writeBytes (file, replaceFirst (replaceFirst (text, "\"name\": \"source\", ", ""), "\"profile\": 1", "\"profile\": 2"));
    ControllerMap withoutName ("Starlyre", true, file);
    withoutName.loadDefaultProfile();
    EXPECT_EQ (withoutName.profileKind(), ProfileKind::custom);
    EXPECT_EQ (withoutName.profileDisplayName(), "Custom controller");
}

TEST_F (ProfileFiles, ResetDefaultRemovesTheFileAndSelectsGeneric)
{
    const auto file = folder.child ("controller-default.json");
    ControllerMap map ("Starlyre", true, file);

    map.selectAkai();
    ASSERT_TRUE (map.makeDefault().wasOk());
    ASSERT_TRUE (file.existsAsFile());

    // Learning is started here so the test can show that reset cancels it and sets the status to
    // idle.
    map.beginLearn (2);
    ASSERT_TRUE (map.resetDefault().wasOk());
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (mappingText (map), mappingText (makeMap()));
    EXPECT_EQ (map.learningSlot(), -1);
    EXPECT_EQ (map.status(), Status::idle);

    // Nothing to remove is no failure.
    map.selectAkai();
    // With no file left to remove, the reset still succeeds and selects generic again.
    ASSERT_TRUE (map.resetDefault().wasOk());
    EXPECT_EQ (map.profileKind(), ProfileKind::generic);
}

TEST_F (ProfileFiles, ResetDefaultThatCannotRemoveKeepsTheMapping)
{
    // A folder in the default file's place cannot be deleted as a file.
    const auto blocked = folder.child ("controller-default.json");
    // Creating a file inside makes the default path a non-empty folder.
    ASSERT_TRUE (blocked.getChildFile ("keep.txt").create().wasOk());
    ControllerMap map ("Starlyre", true, blocked);
    map.selectAkai();
    const auto before = mappingText (map);

    EXPECT_EQ (map.resetDefault().getErrorMessage(), "Could not remove the saved controller default.");
    EXPECT_EQ (mappingText (map), before);
    EXPECT_EQ (map.profileKind(), ProfileKind::akai);
}

TEST_F (ProfileFiles, SaveFailuresReportAndKeepEverything)
{
    // The default path lies under "plain-file", which is then created as an ordinary file, so
    // creating the folder fails for both makeDefault and saveProfile.
    ControllerMap map ("Starlyre", true, folder.child ("plain-file/controller-default.json"));
    map.selectAkai();
    const auto before = mappingText (map);
    ASSERT_TRUE (folder.child ("plain-file").create().wasOk());

    EXPECT_EQ (map.makeDefault().getErrorMessage(), "Could not create the controller profile directory.");
    EXPECT_EQ (map.saveProfile (folder.child ("plain-file/x.json")).getErrorMessage(),
               "Could not create the controller profile directory.");

    ASSERT_TRUE (folder.child ("a-folder").createDirectory().wasOk());
    // Here the parent folder exists, so saving onto a folder fails at the write step and gives the
    // generic message.
    EXPECT_EQ (map.saveProfile (folder.child ("a-folder")).getErrorMessage(), couldNotSave);

    EXPECT_EQ (mappingText (map), before);
}

TEST_F (ProfileFiles, FullDiskDuringSaveLeavesTheOldFileIntact)
{
    const auto file = folder.child ("Stage.json");
    ControllerMap map ("Starlyre", true, juce::File());
    map.selectAkai();
    ASSERT_TRUE (map.saveProfile (file).wasOk());
    const auto oldContent = readBytes (file);
    map.selectGeneric();

    // Writes beyond 200 bytes fail as on a full disk; the write only comes up short.
    rlimit original {};
    // The old file is saved from Akai and the map is then switched to generic, so a successful new
    // write would change the content.
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
    // SIGXFSZ is ignored so that a write past the limit returns an error instead of ending the
    // process.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = original;
    limited.rlim_cur = 200;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto result = map.saveProfile (file);

    // The limit and the handler are restored before the checks, so the program's later file writes
    // are not cut short.
    setrlimit (RLIMIT_FSIZE, &original);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (result.getErrorMessage(), couldNotSave);
    EXPECT_EQ (readBytes (file), oldContent);
    // Only Stage.json may remain in the folder.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
                                                   "*"),
               1);
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "a temporary file was left";
}

TEST_F (ProfileFiles, OversizedRecordIsNotWritten)
{
    ControllerMap map ("Starlyre", true, juce::File());
    auto record = map.state();
    // A 70000-character name pushes the record past the 65536-byte limit, so writeProfile refuses
    // it and creates no file.
    record.setProperty ("name", juce::String::repeatedString ("x", 70000), nullptr);

    EXPECT_EQ (ControllerMap::writeProfile (folder.child ("big.json"), record).getErrorMessage(), couldNotSave);
    EXPECT_FALSE (folder.child ("big.json").exists());
}

//==============================================================================
/** Random damage to a profile's bytes: flips, cuts, stray tokens, swapped numbers. */
std::string damaged (std::string text, juce::Random& random)
{
    // There are twenty tokens, and every nextInt(20) below indexes this array, so the two counts
    // must match.
    static const char* const tokens[] = { "\"", "{", "}", "[", "]", ",", ":", "1.5", "\"x\"", "null", "-", "true",
                                          "99999999999", "-2147483649", "0", "17", "128", "'", "\\", "\xff" };
    // Each damaged text gets one to three edits.
    const int edits = 1 + random.nextInt (3);

    // The empty check keeps text.size() positive for the nextInt call on the next line.
    for (int i = 0; i < edits && ! text.empty(); ++i)
    {
        const auto at = (size_t) random.nextInt ((int) text.size());

        switch (random.nextInt (5))
        {
            case 0:
                // Flips one of the byte's eight bits.
                text[at] = (char) (text[at] ^ (1 << random.nextInt (8)));
                break;
            case 1:
                // Cuts the text at that position.
                text.resize (at);
                break;
            case 2:
                text.insert (at, tokens[random.nextInt (20)]);
                break;
            case 3:
            {
                // Replaces the first digit at or after the position with a token; if there is no
                // digit, nothing happens.
                const auto digit = text.find_first_of ("0123456789", at);
                if (digit != std::string::npos)
                    text.replace (digit, 1, tokens[random.nextInt (20)]);
                break;
            }
            default:
                // Erases zero to seven characters.
                text.erase (at, (size_t) random.nextInt (8));
                break;
        }
    }

    return text;
}

TEST_F (ProfileFiles, DamagedFilesNeverHalfApply)
{
    // The fixed seed gives the same damaged inputs on every run, so a failure can be reproduced.
    juce::Random random (99);
    const auto valid = akaiProfileText();
    const auto file = folder.child ("Fuzz.json");
    int accepted = 0;

    for (int round = 0; round < 600; ++round)
    {
        writeBytes (file, damaged (valid, random));
        // Alternating strumSlot covers maps built both with and without the strum slot.
        ControllerMap map ("Starlyre", round % 2 == 0, file);
        ASSERT_TRUE (map.setBinding (9, ccSource (5, 5, 2, false)).wasOk());
        const auto before = mappingText (map);

        // A rejected file must leave the mapping exactly as it was, both when loaded directly and
        // when loaded as the default.
        if (map.loadProfile (file).failed())
        {
            ASSERT_EQ (mappingText (map), before);
            map.loadDefaultProfile();
            ASSERT_EQ (mappingText (map), before);
            continue;
        }

        ++accepted;
        EXPECT_EQ (map.profileDisplayName(), "Fuzz");
        expectConsistentMapping (map);
    }

    // At least one damaged text must still load, so the success path is also covered.
    EXPECT_GT (accepted, 0);
}
} // namespace
} // namespace instruments::test
