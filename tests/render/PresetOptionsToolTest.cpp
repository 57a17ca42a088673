// starlyre-render makes, checks and plays preset files: --save-preset writes the starting point
// it was given, --preset plays one, and a bad one stops it with one line and no WAV.
#include "MidiFileFixture.h"
#include "ToolRun.h"
#include "processor/UserPreset.h"

#include <gtest/gtest.h>

using namespace render_test;

namespace
{
// Looks up the setting's index by id; a preset's values share that index. It returns -1000 for an
// unknown id, so the expectation fails visibly.
float settingOf (const starlyre::presets::UserPreset& preset, const char* id)
{
    for (std::size_t i = 0; i < starlyre::presets::heldSettings.size(); ++i)
        if (juce::String (starlyre::presets::heldSettings[i].id) == id)
            return preset.values[i];
    return -1000.0f;
}

TEST (RenderToolPresets, ASavedStartingPointPlaysAsTheSettingsItCameFrom)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));
    const auto presetFile = scratch.file ("Glass Waltz.json");
    // The third factory preset plays major chords, as a new instance does: the chord type is
    // what is played, so a preset leaves it alone.
    const juce::StringArray startingPoint { "--preset", "3", "--param", "voice=Glass", "--param", "tempo=97",
                                            "--param", "octave=1", "--param", "drumLevel=0.8" };

    // The same starting point plus --save-preset, with no song and no -o.
    auto save = startingPoint;
    save.addArray ({ "--save-preset", presetFile.getFullPathName() });
    ASSERT_EQ (runTool (save).exitCode, 0);
    EXPECT_FALSE (scratch.file ("starlyre-demo.wav").exists()) << "saving a preset renders nothing";

    starlyre::presets::UserPreset preset;
    ASSERT_TRUE (starlyre::presets::readFile (presetFile, preset).wasOk());
    // The preset's name is taken from the file name without its extension.
    EXPECT_EQ (preset.name, "Glass Waltz");
    // The voice choice is stored as a number: 2 for Glass.
    EXPECT_EQ (settingOf (preset, "voice"), 2.0f);
    EXPECT_EQ (settingOf (preset, "tempo"), 97.0f);
    EXPECT_EQ (settingOf (preset, "octave"), 1.0f);
    EXPECT_NEAR (settingOf (preset, "drumLevel"), 0.8f, 1e-6f);

    const auto song = scratch.file ("song.mid").getFullPathName();
    auto direct = startingPoint;
    // Both renders use a zero tail and the same song, so the only difference is where the settings
    // come from.
    direct.addArray ({ "--tail", "0", "-o", scratch.file ("direct.wav").getFullPathName(), song });
    ASSERT_EQ (runTool (direct).exitCode, 0);
    ASSERT_EQ (runTool ({ "--preset", presetFile.getFullPathName(), "--tail", "0", "-o", scratch.file ("preset.wav").getFullPathName(), song }).exitCode, 0);

    juce::MemoryBlock directBytes, presetBytes;
    ASSERT_TRUE (scratch.file ("direct.wav").loadFileAsData (directBytes));
    ASSERT_TRUE (scratch.file ("preset.wav").loadFileAsData (presetBytes));
    EXPECT_GT (directBytes.getSize(), 100000u);
    // Byte-identical WAVs: the preset alone reproduces the command-line settings.
    EXPECT_TRUE (directBytes == presetBytes) << "the preset file plays exactly as the settings it was saved from";
}

TEST (RenderToolPresets, ABadPresetFileStopsWithItsReasonAndNoWav)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));
    scratch.file ("noise.json").replaceWithText ("\x01\x02 not json");
    starlyre::presets::UserPreset newer;
    newer.name = "Newer";
    newer.values[1] = 1.0f;
    newer.values[13] = 120.0f;
    // Relies on toText writing "version": 1; rewriting it to 3 makes the file look like it came
    // from a newer format.
    scratch.file ("newer.json").replaceWithText (starlyre::presets::toText (newer).replace ("\"version\": 1", "\"version\": 3"));

    const std::pair<const char*, const char*> cases[] {
        { "noise.json", "is not a Starlyre preset" },
        { "newer.json", "newer version of Starlyre" },
        { "gone.json", "does not exist" },
    };
    for (const auto& [file, message] : cases)
    {
        const auto run = runTool ({ "--preset", scratch.file (file).getFullPathName(), "-o", scratch.file ("out.wav").getFullPathName(),
                                    scratch.file ("song.mid").getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << file;
        EXPECT_TRUE (run.text.contains (message)) << run.text;
        // After trimming, the output holds no newline: the reason is a single line.
        EXPECT_EQ (run.text.trim().indexOfChar ('\n'), -1) << "one line: " << run.text;
        EXPECT_FALSE (scratch.file ("out.wav").exists()) << file;
    }

    // The path goes through song.mid, which is a file, so the preset cannot be created there.
    const auto unwritable = runTool ({ "--save-preset", scratch.file ("song.mid").getChildFile ("x.json").getFullPathName() });
    EXPECT_EQ (unwritable.exitCode, 1);
    EXPECT_TRUE (unwritable.text.contains ("Could not write")) << unwritable.text;
}
} // namespace
