// User preset files and the folder that keeps them.
#include "../instruments/ControllerTestSupport.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetStore.h"

#include <gtest/gtest.h>

namespace
{
using namespace starlyre::presets;
using instruments::test::TemporaryFolder;

// Every test compares against this preset. The bad-input cases edit its text form, so they rely on
// it being written as "tone": 0.61, "voice": 2 and "autoBass": false. If one of those numbers
// changes, that replacement finds nothing, the text still parses, and the case fails on
// result.failed().
UserPreset samplePreset (const juce::String& name = "Warm Porch")
{
    UserPreset preset;
    preset.name = name;
    preset.values = { 0.61f, 2.25f, 0.4f, 0.7f, 0.0f, 1.0f, 0.33f, -9.5f, 2.0f, 4.0f, 0.0f, 1.0f, 0.0f, 96.5f, -1.0f };
    return preset;
}

// Hands parse the byte count from getNumBytesAsUTF8, not the character count, so multi-byte
// characters such as a byte order mark are measured correctly.
juce::Result parseText (const juce::String& text, UserPreset& preset)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), preset);
}

// The bad-input and member-order tests start from whatever toText emits and edit it, rather than
// spelling out JSON by hand.
juce::String sampleText() { return toText (samplePreset()); }

// Each held setting must name a real parameter with the same range ends. It must also be on/off
// exactly when that parameter is a bool parameter. ASSERT_NE stops the test before a missing
// parameter is dereferenced.
TEST (UserPresetFile, HeldSettingsMatchTheParametersTheyNameInRangeAndKind)
{
    StarlyreProcessor processor;
    for (const auto& setting : heldSettings)
    {
        auto* parameter = processor.parameters.getParameter (setting.id);
        ASSERT_NE (parameter, nullptr) << setting.id;
        EXPECT_EQ (parameter->getNormalisableRange().start, setting.minimum) << setting.id;
        EXPECT_EQ (parameter->getNormalisableRange().end, setting.maximum) << setting.id;
        // Comparing two bools catches both mismatches: a bool parameter held as a number, and a
        // numeric parameter held as on/off.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr, setting.kind == HeldSetting::Kind::onOff) << setting.id;
    }
}

TEST (UserPresetFile, WritesReadableJsonThatReadsBackTheSamePreset)
{
    TemporaryFolder folder;
    const auto file = folder.child ("Warm Porch.json");
    ASSERT_TRUE (writeFile (file, samplePreset()).wasOk());

    const auto text = file.loadFileAsString();
    // The text must start with the brace followed by CRLF.
    EXPECT_TRUE (text.startsWith ("{\r\n")) << text;
    EXPECT_TRUE (text.contains ("\"format\": \"StarlyrePreset\"")) << text;
    // The float 0.61f must appear as 0.61 followed by a comma, not as its long decimal expansion.
    EXPECT_TRUE (text.contains ("\"tone\": 0.61,")) << text;
    // An on/off setting is written as a JSON boolean, not as 0 or 1.
    EXPECT_TRUE (text.contains ("\"autoBass\": false")) << text;

    UserPreset read;
    ASSERT_TRUE (readFile (file, read).wasOk());
    EXPECT_EQ (read, samplePreset());
    // The count includes directories and every name, so any leftover temporary file or folder
    // pushes it above one.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";
}

// One refused input: a label for failure output, a generator for its bytes, and a substring the
// error message must contain.
struct BadInput
{
    const char* what;
    // The bytes are built inside the loop, one case at a time, when bad.bytes() is called.
    std::function<juce::MemoryBlock()> bytes;
    const char* messagePart;
};

// Copies the UTF-8 bytes without the terminating null.
juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }
// Replaces every occurrence of from in the sample text.
juce::MemoryBlock replaced (const char* from, const char* to) { return bytesOf (sampleText().replace (from, to)); }

TEST (UserPresetFile, RefusesEveryBadInputWithAMessageAndLeavesThePresetUntouched)
{
    // Among these, NaN is refused as malformed JSON, while 1e999 parses as an infinite number and
    // is reported as not a number. A value of 1.5 for a choice is out of range even though it lies
    // between two items. The oversized case appends maxFileBytes spaces, so the total exceeds the
    // limit whatever the sample's own length.
    const std::vector<BadInput> cases {
        { "an empty file", [] { return juce::MemoryBlock(); }, "empty" },
        { "random bytes", []
          {
              // The fixed seed 7 gives the same 512 bytes on every run.
              juce::MemoryBlock block (512);
              juce::Random random (7);
              random.fillBitsRandomly (block.getData(), block.getSize());
              return block;
          },
          "not a Starlyre preset" },
        { "invalid UTF-8", [] { return bytesOf (sampleText().replace ("Warm Porch", "Warm\xc3")); }, "not a Starlyre preset" },
        { "invalid JSON", [] { return bytesOf (sampleText().dropLastCharacters (6)); }, "not a Starlyre preset" },
        { "plain JSON text", [] { return bytesOf ("[1, 2, 3]"); }, "not a Starlyre preset" },
        { "the wrong format name", [] { return replaced ("StarlyrePreset", "KivInstrumentsController"); }, "not a Starlyre preset" },
        { "a newer version", [] { return replaced ("\"version\": 1", "\"version\": 2"); }, "newer version" },
        { "a version as text", [] { return replaced ("\"version\": 1", "\"version\": \"1\""); }, "not a Starlyre preset" },
        { "a missing setting", [] { return replaced ("\"tone\": 0.61,", ""); }, "\"tone\" is missing" },
        { "an extra setting", [] { return replaced ("\"tone\": 0.61,", "\"tone\": 0.61, \"wobble\": 1,"); }, "does not know, \"wobble\"" },
        { "a value out of range", [] { return replaced ("\"tone\": 0.61", "\"tone\": 1.5"); }, "\"tone\" is outside its range" },
        { "a choice between items", [] { return replaced ("\"voice\": 2", "\"voice\": 1.5"); }, "\"voice\" is outside its range" },
        { "NaN", [] { return replaced ("\"tone\": 0.61", "\"tone\": NaN"); }, "not a Starlyre preset" },
        { "infinity", [] { return replaced ("\"tone\": 0.61", "\"tone\": 1e999"); }, "\"tone\" is not a number" },
        { "a number as text", [] { return replaced ("\"tone\": 0.61", "\"tone\": \"0.61\""); }, "\"tone\" is not a number" },
        { "a switch as a number", [] { return replaced ("\"autoBass\": false", "\"autoBass\": 0"); }, "\"autoBass\" must be true or false" },
        { "an oversized file", [] { return bytesOf (sampleText() + juce::String::repeatedString (" ", (int) maxFileBytes)); }, "too large" },
        { "a name with a path separator", [] { return replaced ("Warm Porch", "../../Warm Porch"); }, "its name" },
        { "a name with a control character", [] { return replaced ("Warm Porch", "Warm\\u0007Porch"); }, "its name" },
        { "no settings", [] { return replaced ("\"settings\"", "\"sounds\""); }, "no settings" },
    };

    for (const auto& bad : cases)
    {
        const auto bytes = bad.bytes();
        // The target starts as a different valid preset, so any field that parse writes before
        // failing shows up in the comparison below.
        auto preset = samplePreset ("Untouched");
        // Calling parse directly with a pointer and size lets empty blocks and non-text bytes
        // reach it unchanged.
        const auto result = parse (bytes.getData(), bytes.getSize(), preset);
        EXPECT_TRUE (result.failed()) << bad.what;
        // Only the quoted part is matched, so the wording around it may change.
        EXPECT_TRUE (result.getErrorMessage().contains (bad.messagePart)) << bad.what << ": " << result.getErrorMessage();
        EXPECT_EQ (preset, samplePreset ("Untouched")) << bad.what;
    }
}

TEST (UserPresetFile, ReadsAFileWithAByteOrderMarkAndAnyMemberOrder)
{
    UserPreset preset;
    // Prepends the UTF-8 byte order mark, removes the format member with its trailing comma, and
    // reinserts it right after the opening brace. The result has a different member order from the
    // written file. This relies on format not being the last member.
    const auto text = juce::String::fromUTF8 ("\xef\xbb\xbf") + sampleText().replace ("\"format\": \"StarlyrePreset\",", "").replaceFirstOccurrenceOf ("{\r\n", "{ \"format\": \"StarlyrePreset\",\r\n");
    EXPECT_TRUE (parseText (text, preset).wasOk());
    EXPECT_EQ (preset, samplePreset());
}

TEST (UserPresetFile, NamesAreCheckedForWhatAFolderAndAMenuCanShow)
{
    // fromUTF8 builds the non-ASCII name from its UTF-8 bytes rather than the platform's narrow
    // encoding.
    for (const auto* good : { "Pad", "Ivory Sunday 2", "Nuit d\xc3\xa9t\xc3\xa9 \xe2\x98\x85" })
        EXPECT_TRUE (checkName (juce::String::fromUTF8 (good)).wasOk()) << good;

    // Refused names: empty, blanks only, either path separator, tab or newline, and a leading or
    // trailing space.
    for (const auto* bad : { "", "   ", "a/b", "a\\b", "tab\there", " lead", "trail ", "new\nline" })
        EXPECT_TRUE (checkName (bad).failed()) << bad;

    // This is the boundary: exactly maxNameLength is accepted and one more is refused. A single
    // ASCII letter keeps characters and bytes equal.
    EXPECT_TRUE (checkName (juce::String::repeatedString ("x", maxNameLength)).wasOk());
    EXPECT_TRUE (checkName (juce::String::repeatedString ("x", maxNameLength + 1)).failed());
}

TEST (PresetStore, FileNamesAreSafeOnEveryCommonSystem)
{
    // Each of <>|"?*: becomes "_". Device names such as CON, nul and com1, in any case and even
    // with an extension, get a trailing "_". Leading and trailing dots are trimmed, and a stem
    // left empty becomes "Preset".
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "Warm Pad", "Warm Pad" },        { "a:b?c*d", "a_b_c_d" },   { "CON", "CON_" },
        { "nul.mix", "nul.mix_" },         { "...dots...", "dots" },   { "...", "Preset" },
        { "<>|\"", "____" },               { "com1", "com1_" },        { "x.", "x" },
    };
    for (const auto& [name, stem] : cases)
        EXPECT_EQ (PresetStore::safeFileStem (name), stem) << name;

    // maxNameLength three-byte characters give the longest stem in bytes. Even with 16 more bytes
    // added, it must fit the 255-byte file name limit.
    const auto longest = PresetStore::safeFileStem (juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x98\x85"), maxNameLength));
    EXPECT_LE (longest.getNumBytesAsUTF8() + 16, 255u);
}

TEST (PresetStore, ListsInNameOrderAndTellsApartNamesThatMakeTheSameFileName)
{
    TemporaryFolder folder;
    const PresetStore store (folder.child ("Presets"));
    // The store's folder does not exist yet.
    EXPECT_TRUE (store.list().empty()) << "a missing folder lists nothing";

    // "b:c" and "b?c" both map to the stem "b_c", so the store must give them distinct files.
    // "Zither 9" before "Zither 10" means numbers compare by value. Ordering "alpha" before
    // "Zither" means case is ignored.
    for (const auto* name : { "b:c", "Zither 10", "b?c", "alpha", "Zither 9" })
        ASSERT_TRUE (store.save (samplePreset (name)).wasOk()) << name;
    // A .json file that does not parse must be left out of the list rather than failing it.
    folder.child ("Presets").getChildFile ("notes.json").replaceWithText ("not a preset");

    juce::StringArray names;
    for (const auto& entry : store.list())
        names.add (entry.name);
    EXPECT_EQ (names.joinIntoString ("|"), "alpha|b:c|b?c|Zither 9|Zither 10");

    EXPECT_NE (store.find ("b:c")->file, store.find ("b?c")->file);
    // find matches names case-blind and returns the stored spelling.
    EXPECT_EQ (store.find ("ALPHA")->name, "alpha") << "names are told apart as case-blind file systems do";
}

TEST (PresetStore, SavingUnderATakenNameReplacesThatPresetInItsFile)
{
    TemporaryFolder folder;
    const PresetStore store (folder.get());
    ASSERT_TRUE (store.save (samplePreset ("Pad")).wasOk());

    // "PAD" differs from "Pad" only in case, so it is the same name. Changing values[7] lets the
    // read-back prove the file now holds the second save.
    auto louder = samplePreset ("PAD");
    louder.values[7] = 0.0f;
    ASSERT_TRUE (store.save (louder).wasOk());

    ASSERT_EQ (store.list().size(), 1u);
    UserPreset read;
    ASSERT_TRUE (readFile (store.list()[0].file, read).wasOk());
    EXPECT_EQ (read, louder);
}

TEST (PresetStore, FailuresSayWhyAndChangeNothing)
{
    TemporaryFolder folder;
    const PresetStore store (folder.get());
    ASSERT_TRUE (store.save (samplePreset ("Keep")).wasOk());
    ASSERT_TRUE (store.save (samplePreset ("Other")).wasOk());
    // A copy of the entry is taken now, so the failures below act on an entry captured before
    // them.
    const auto keep = *store.find ("Keep");
    const auto before = keep.file.loadFileAsString();

    // A folder that cannot be made: a file stands where it would go (root may write anywhere else).
    folder.child ("blocker").replaceWithText ("x");
    // The would-be parent is a plain file, so creating the folder has to fail.
    const PresetStore blocked (folder.child ("blocker").getChildFile ("Presets"));
    const auto unwritable = blocked.save (samplePreset());
    EXPECT_TRUE (unwritable.getErrorMessage().contains ("Could not create the presets folder")) << unwritable.getErrorMessage();

    EXPECT_TRUE (store.save (samplePreset ("bad/name")).getErrorMessage().contains ("cannot contain"));
    EXPECT_TRUE (store.rename (keep, "Other").getErrorMessage().contains ("already a preset named \"Other\""));
    EXPECT_TRUE (store.rename (keep, "").getErrorMessage().contains ("Give the preset a name"));
    EXPECT_EQ (keep.file.loadFileAsString(), before);

    // Deleted outside the instrument while the menu still lists it.
    const auto other = *store.find ("Other");
    // The file is removed behind the store's back, leaving other as a stale entry.
    ASSERT_TRUE (other.file.deleteFile());
    EXPECT_TRUE (store.remove (other).getErrorMessage().contains ("no longer in the presets folder"));
    EXPECT_TRUE (store.rename (other, "New").getErrorMessage().contains ("no longer in the presets folder"));

    ASSERT_EQ (store.list().size(), 1u);
    EXPECT_EQ (keep.file.loadFileAsString(), before);
    // Only files are counted, so the temporary folder itself does not add to the two.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 2) << "the blocker and Keep, nothing partial";
}

TEST (PresetStore, RenamesDeletesAndImportsWithoutReplacingAnything)
{
    TemporaryFolder folder;
    const PresetStore store (folder.child ("Presets"));
    ASSERT_TRUE (store.save (samplePreset ("Pad")).wasOk());

    // Renaming also renames the file to match the new name.
    ASSERT_TRUE (store.rename (*store.find ("Pad"), "Night Pad").wasOk());
    ASSERT_EQ (store.list().size(), 1u);
    EXPECT_EQ (store.list()[0].name, "Night Pad");
    EXPECT_EQ (store.list()[0].file.getFileName(), "Night Pad.json");

    const auto outside = folder.child ("shared.json");
    // The import source carries a name already in the store. Import must not overwrite it; it
    // picks the next free name and reports it through saved.
    ASSERT_TRUE (writeFile (outside, samplePreset ("Night Pad")).wasOk());
    juce::String saved;
    ASSERT_TRUE (store.import (outside, saved).wasOk());
    EXPECT_EQ (saved, "Night Pad 2");
    EXPECT_EQ (store.list().size(), 2u);

    outside.replaceWithText ("{}");
    const auto refused = store.import (outside, saved);
    // The refusal names the source file before the parse message.
    EXPECT_TRUE (refused.getErrorMessage().startsWith ("shared.json: This file is not a Starlyre preset")) << refused.getErrorMessage();
    EXPECT_EQ (store.list().size(), 2u);

    // Removing one preset leaves the imported one untouched.
    ASSERT_TRUE (store.remove (*store.find ("Night Pad")).wasOk());
    ASSERT_EQ (store.list().size(), 1u);
    EXPECT_EQ (store.list()[0].name, "Night Pad 2");
}
} // namespace
