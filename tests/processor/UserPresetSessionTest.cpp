// User presets in the processor: loading, the changed marker, and sessions that keep them.
#include "../instruments/ControllerTestSupport.h"
#include "ProcessorHarness.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace starlyre::presets;

// Fifteen values in heldSettings order, as the loops at 360 and 470 index them; going by
// NeverLoadAValueItsParameterCannotHold, slot 0 is tone, slot 7 is volume and slot 13 is tempo.
UserPreset nightPad()
{
    UserPreset preset;
    preset.name = "Night Pad";
    preset.values = { 0.25f, 4.5f, 0.5f, 0.2f, 0.6f, 0.1f, 0.7f, -6.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 72.0f, 1.0f };
    return preset;
}

juce::MemoryBlock savedState (StarlyreProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// Collects the names of parameters whose value changed while no begin/end gesture was open for
// them, so a load that skips gestures shows up in outside.
struct GestureWatch : juce::AudioProcessorParameter::Listener
{
    explicit GestureWatch (StarlyreProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    ~GestureWatch() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }
    void parameterValueChanged (int index, float) override
    {
        if (! open[(size_t) index])
            outside.add (processor.getParameters()[index]->getName (100));
    }
    // The gesture's start or end flips the parameter's open flag, indexed the same way as
    // getParameters().
    void parameterGestureChanged (int index, bool starting) override { open[(size_t) index] = starting; }

    StarlyreProcessor& processor;
    std::array<bool, starlyre::parameters::count> open {};
    juce::StringArray outside;
};

TEST (UserPresets, LoadLikeAFactoryPresetAndLeaveTheHostsProgramsAlone)
{
    Harness h;
    h.processor.loadPreset (2);
    h.processor.set ("rhythmOn", 1.0f, false);
    h.processor.set ("hold", 0.0f, false);
    h.processor.set ("midiOut", 1.0f, false);
    h.note (1, 62);
    // Attached after the setup, so only changes made by the user preset load are checked for
    // gestures.
    GestureWatch gestures (h.processor);

    h.processor.loadUserPreset (nightPad());
    h.block (16);

    for (std::size_t i = 0; i < heldSettings.size(); ++i)
        EXPECT_NEAR (h.processor.value (heldSettings[i].id), nightPad().values[i], 1e-4f) << heldSettings[i].id;
    EXPECT_EQ (h.processor.value ("rhythmOn"), 0.0f);
    EXPECT_EQ (h.processor.value ("hold"), 0.0f) << "hold is the player's";
    EXPECT_EQ (h.processor.value ("midiOut"), 1.0f) << "the session's wiring stays";
    EXPECT_TRUE (gestures.outside.isEmpty()) << gestures.outside.joinIntoString (",");
    EXPECT_FALSE (ProcessorProbe::chordSounding (h.processor)) << "the performance resets as after a factory preset";

    EXPECT_EQ (h.processor.loadedPresetName(), "Night Pad");
    EXPECT_TRUE (h.processor.userPresetLoaded());
    // A user preset is not a host program: the current program stays 2, the count stays 6, and the
    // factory names are unchanged.
    EXPECT_EQ (h.processor.getCurrentProgram(), 2);
    EXPECT_EQ (h.processor.getNumPrograms(), 6);
    EXPECT_EQ (h.processor.getProgramName (5), "06  Late Night Latin");

    // Loading a factory preset clears the user preset, and the shown name reverts to the program's
    // numbered name.
    h.processor.loadPreset (4);
    EXPECT_FALSE (h.processor.userPresetLoaded());
    EXPECT_EQ (h.processor.loadedPresetName(), "05  Front Porch");
}

// The NaN tone is refused and tone keeps its old value; the 40 volume is refused too and volume
// ends at -12; tempo at 72 shows the preset's other values still load.
TEST (UserPresets, NeverLoadAValueItsParameterCannotHold)
{
    StarlyreProcessor processor;
    const float tone = processor.value ("tone");
    auto broken = nightPad();
    broken.values[0] = std::numeric_limits<float>::quiet_NaN();
    broken.values[7] = 40.0f;
    processor.loadUserPreset (broken);
    EXPECT_EQ (processor.value ("tone"), tone);
    EXPECT_EQ (processor.value ("volume"), -12.0f);
    EXPECT_EQ (processor.value ("tempo"), 72.0f);
}

struct MarkerCase
{
    const char* what;
    const char* id;
    float value;
    // Whether setting id to value should raise the changed marker.
    bool changes;
};

TEST (UserPresets, TheChangedMarkerFollowsTheSettingsTheLoadedPresetHolds)
{
    // After a factory preset, sound settings such as tone, levels, voice and pattern count as
    // changes, while the chord, its type, starting the rhythm, tempo and MIDI out do not.
    const std::vector<MarkerCase> afterFactory {
        { "tone", "tone", 0.9f, true },           { "a level", "harpLevel", 0.1f, true },
        { "the voice", "voice", 2.0f, true },     { "the pattern", "rhythm", 3.0f, true },
        { "the chord type", "quality", 5.0f, false }, { "the chord", "root", 7.0f, false },
        { "starting the rhythm", "rhythmOn", 1.0f, false }, { "the tempo", "tempo", 90.0f, false },
        { "MIDI out", "midiOut", 1.0f, false },
    };
    // After a user preset, tempo, octave, auto strum and volume also count, because the user
    // preset holds them; hold and the chord still do not.
    const std::vector<MarkerCase> afterUser {
        { "tone", "tone", 0.9f, true },       { "the tempo", "tempo", 150.0f, true },
        { "the octave", "octave", 0.0f, true }, { "auto strum", "autoStrum", 1.0f, true },
        { "volume", "volume", -30.0f, true }, { "hold", "hold", 0.0f, false },
        { "the chord", "root", 3.0f, false },
    };

    // Each case gets a fresh processor; setting the value back must clear the marker, which shows
    // the marker compares current values against the loaded preset rather than latching.
    const auto check = [] (const std::vector<MarkerCase>& cases, const std::function<void (StarlyreProcessor&)>& load)
    {
        for (const auto& c : cases)
        {
            StarlyreProcessor processor;
            load (processor);
            ASSERT_FALSE (processor.presetChanged()) << c.what;
            const float before = processor.value (c.id);
            processor.set (c.id, c.value, false);
            EXPECT_EQ (processor.presetChanged(), c.changes) << c.what;
            processor.set (c.id, before, false);
            EXPECT_FALSE (processor.presetChanged()) << c.what << " set back";
        }
    };
    check (afterFactory, [] (StarlyreProcessor& p) { p.loadPreset (1); });
    check (afterUser, [] (StarlyreProcessor& p) { p.loadUserPreset (nightPad()); });

    StarlyreProcessor processor;
    EXPECT_FALSE (processor.presetChanged()) << "a new instance plays the first preset";
    processor.set ("space", 0.9f, false);
    ASSERT_TRUE (processor.presetChanged());
    // Saving under a new name adopts that name and makes the current values the ones the marker
    // compares against.
    processor.presetSaved ("Spacious");
    EXPECT_FALSE (processor.presetChanged()) << "saving clears the marker";
    EXPECT_EQ (processor.loadedPresetName(), "Spacious");
    processor.set ("space", 0.2f, false);
    processor.loadPreset (0);
    EXPECT_FALSE (processor.presetChanged()) << "loading clears the marker";
}

// The session itself carries the user preset's name and values, so restoring works the same
// whether or not the preset's file still exists.
TEST (UserPresets, ASessionKeepsTheNameAndSoundWithoutThePresetFile)
{
    instruments::test::TemporaryFolder folder;
    StarlyreProcessor original;
    original.presetStore = PresetStore (folder.get());
    ASSERT_TRUE (original.presetStore.save (nightPad()).wasOk());
    UserPreset fromFile;
    // Reading the preset back from its file means the comparisons use the values exactly as the
    // store wrote them.
    ASSERT_TRUE (readFile (original.presetStore.find ("Night Pad")->file, fromFile).wasOk());
    original.loadUserPreset (fromFile);
    const auto unchanged = savedState (original);

    original.set ("tone", 0.8f, false);
    const auto changed = savedState (original);

    for (const bool fileStays : { true, false })
    {
        // The second pass deletes the folder, so anything restored must come from the session
        // blob.
        if (! fileStays)
            folder.get().deleteRecursively();

        StarlyreProcessor restored;
        restored.presetStore = PresetStore (folder.get());
        restored.setStateInformation (unchanged.getData(), (int) unchanged.getSize());
        EXPECT_EQ (restored.loadedPresetName(), "Night Pad") << fileStays;
        EXPECT_FALSE (restored.presetChanged()) << fileStays;
        const auto sound = restored.currentSound ("Night Pad");
        for (std::size_t i = 0; i < heldSettings.size(); ++i)
            EXPECT_NEAR (sound.values[i], fromFile.values[i], 1e-5f) << heldSettings[i].id;
        // Byte-for-byte equality: restoring and saving again adds, drops and reorders nothing.
        EXPECT_EQ (savedState (restored), unchanged) << "the session saves back as it came";

        // The changed state restores the same name with the marker raised and the edited tone.
        restored.setStateInformation (changed.getData(), (int) changed.getSize());
        EXPECT_EQ (restored.loadedPresetName(), "Night Pad");
        EXPECT_TRUE (restored.presetChanged()) << "the marker comes back with the session";
        EXPECT_NEAR (restored.value ("tone"), 0.8f, 1e-6f);
    }
}

// A user preset record appears in the saved state only while a user preset is loaded, as one extra
// child placed before ControllerMap, the last child, while the preset attribute still names
// factory program 3.
TEST (UserPresets, ASessionAddsOnlyTheUserPresetsRecordAndOnlyWhileOneIsLoaded)
{
    StarlyreProcessor processor;
    processor.loadPreset (3);
    const auto factoryOnly = juce::AudioProcessor::getXmlFromBinary (savedState (processor).getData(), (int) savedState (processor).getSize());
    ASSERT_NE (factoryOnly, nullptr);
    EXPECT_EQ (factoryOnly->getChildByName ("UserPreset"), nullptr);

    processor.loadUserPreset (nightPad());
    const auto blob = savedState (processor);
    const auto withUser = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (withUser, nullptr);
    auto* record = withUser->getChildByName ("UserPreset");
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getStringAttribute ("name"), "Night Pad");
    EXPECT_EQ (withUser->getIntAttribute ("preset"), 3);
    EXPECT_EQ (withUser->getChildElement (withUser->getNumChildElements() - 1)->getTagName(), "ControllerMap");
    EXPECT_EQ (withUser->getNumChildElements(), factoryOnly->getNumChildElements() + 1);

    // A damaged record is not a preset: the parameters restore and the program's name shows.
    record->setAttribute ("tone", "nan");
    // Re-encoding the edited XML produces a state whose record holds a value that cannot be parsed
    // as a number.
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*withUser, damaged);
    StarlyreProcessor restored;
    restored.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_FALSE (restored.userPresetLoaded());
    EXPECT_EQ (restored.loadedPresetName(), "04  Moonlight Glass");
    EXPECT_EQ (restored.value ("tempo"), 72.0f);
    // Saving after a rejected record drops it, so the damage is not carried into the next session.
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (savedState (restored).getData(), (int) savedState (restored).getSize())->getChildByName ("UserPreset"), nullptr);
}
} // namespace
