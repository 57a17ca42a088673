/*
 * These tests check the processor's parameters as a host sees them: ids, names, ranges and
 * defaults in creation order, choice names, how unknown ids are handled, clamping and change
 * notification through set, whole octave steps, and what broken host values do. parameterCases is
 * the table the layout test walks row by row, and the broken-host test reuses it for ranges and
 * defaults. HostListener counts the value and gesture callbacks that a host would receive.
 */
#include "FrameworkAssertions.h"
#include "ProcessorHarness.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

namespace
{
// One row: a parameter's id, full name, range, step, skew and default value.
struct ParameterCase
{
    const char* id;
    const char* name;
    // A skew below 1 (sustain's 0.45) gives short sustain times more of the control's travel.
    float minimum, maximum, interval, skew, defaultValue;
};

// Choices count as 0..items-1 with interval 1; bools as 0..1.
const ParameterCase parameterCases[] = {
    { "root", "Chord root", 0, 11, 1, 1, 0 },
    { "quality", "Chord type", 0, 6, 1, 1, 0 },
    { "tone", "Harp tone", 0, 1, 0.001f, 1, 0.52f },
    { "sustain", "Harp sustain seconds", 0.08f, 6, 0.001f, 0.45f, 1.4f },
    { "chordLevel", "Chord level", 0, 1, 0.001f, 1, 0.3f },
    { "harpLevel", "Harp level", 0, 1, 0.001f, 1, 0.65f },
    { "drumLevel", "Rhythm level", 0, 1, 0.001f, 1, 0.35f },
    { "bassLevel", "Bass level", 0, 1, 0.001f, 1, 0.32f },
    { "space", "Space", 0, 1, 0.001f, 1, 0.13f },
    { "volume", "Master dB", -36, 0, 0.1f, 1, -12 },
    { "voice", "Harp voice", 0, 2, 1, 1, 0 },
    { "rhythm", "Rhythm pattern", 0, 5, 1, 1, 0 },
    { "rhythmOn", "Rhythm on", 0, 1, 1, 1, 0 },
    { "autoBass", "Auto bass and chord", 0, 1, 1, 1, 1 },
    { "hold", "Chord hold", 0, 1, 1, 1, 1 },
    { "autoStrum", "Auto strum on chord", 0, 1, 1, 1, 1 },
    { "sync", "Follow host tempo", 0, 1, 1, 1, 1 },
    { "tempo", "Internal tempo", 40, 240, 0.1f, 1, 110 },
    { "octave", "Harp octave", -1, 1, 1, 1, 0 },
    { "midiEnabled", "Legacy Akai controller mapping", 0, 1, 1, 1, 0 },
    { "midiOut", "MIDI out", 0, 1, 1, 1, 0 },
};

/** Counts what a host would be told about one parameter. */
struct HostListener : juce::AudioProcessorParameter::Listener
{
    // Incremented from the framework's callbacks; starts and ends are counted apart so that tests
    // can check gestures are paired.
    int changes = 0, gestureStarts = 0, gestureEnds = 0;
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureStarts : gestureEnds); }
};
} // namespace

TEST (Parameters, LayoutMatchesTheTableInCreationOrder)
{
    StarlyreProcessor processor;
    const auto& all = processor.getParameters();
    // The count must match, so any new parameter needs its own row in the table.
    ASSERT_EQ (all.size(), (int) std::size (parameterCases));

    for (size_t i = 0; i < std::size (parameterCases); ++i)
    {
        const auto& expected = parameterCases[i];
        SCOPED_TRACE (expected.id);
        // Each parameter must be a RangedAudioParameter, which gives access to its normalisable
        // range.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        // A length of 100 asks for the full name, so the compare is not against a shortened one.
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), "");
        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.interval, expected.interval);
        EXPECT_FLOAT_EQ (range.skew, expected.skew);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_NEAR (processor.value (expected.id), expected.defaultValue, 1e-6f);
        // starlyre::parameters::ids must list the ids in the same order as the processor creates
        // them.
        EXPECT_EQ (juce::String (starlyre::parameters::ids[i]), expected.id);
    }
}

TEST (Parameters, ChoiceItemsAreTheDisplayedNames)
{
    StarlyreProcessor processor;
    auto* root = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("root"));
    auto* quality = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("quality"));
    auto* rhythm = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("rhythm"));
    ASSERT_TRUE (root && quality && rhythm);
    // The choice order is the stored index: root 0 is C and quality 1 is Minor.
    EXPECT_EQ (root->choices.joinIntoString (","), "C,Db,D,Eb,E,F,F#,G,Ab,A,Bb,B");
    EXPECT_EQ (quality->choices.joinIntoString (","), "Major,Minor,7th,Major 7,Minor 7,Dim 7,Aug");
    EXPECT_EQ (rhythm->choices.joinIntoString (","), "Rock,Waltz,Slow Rock,Latin,Foxtrot,Swing");
}

TEST (Parameters, UnknownIdsReadZeroAndWriteNothing)
{
    StarlyreProcessor processor;
    HostListener listener;
    for (auto* parameter : processor.getParameters())
        parameter->addListener (&listener);

    // Ids match exactly: the wrong case, an empty id, a trailing space and an unknown name all
    // read 0 and write nothing.
    for (const char* id : { "Root", "", "tempo ", "unknown" })
    {
        EXPECT_EQ (processor.value (id), 0.0f) << id;
        processor.set (id, 1.0f, true);
    }
    EXPECT_EQ (processor.value (nullptr), 0.0f);
    processor.set (nullptr, 1.0f, false);

    EXPECT_EQ (listener.changes + listener.gestureStarts + listener.gestureEnds, 0);
    // Tempo still reads its default of 110, so the write to "tempo " reached no parameter.
    EXPECT_EQ (processor.value ("tempo"), 110.0f);
}

TEST (Parameters, SetClampsIntoTheRangeAndNotifiesOncePerChange)
{
    struct Case
    {
        const char* id;
        float written, expected;
        bool gesture;
    };
    // Values are clamped into range: tempo 1000 becomes 240, quality 9 becomes 6, and octave ±0.7
    // goes to the whole step ±1.
    const Case cases[] = {
        { "tempo", 1000.0f, 240.0f, true }, { "tempo", -5.0f, 40.0f, false },   { "volume", 3.0f, 0.0f, true },
        { "octave", 0.7f, 1.0f, false },    { "octave", -0.7f, -1.0f, false },  { "sustain", 0.0f, 0.08f, true },
        { "quality", 9.0f, 6.0f, false },   { "rhythmOn", 1.0f, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.written));
        StarlyreProcessor processor;
        HostListener listener;
        processor.parameters.getParameter (c.id)->addListener (&listener);

        processor.set (c.id, c.written, c.gesture);
        EXPECT_FLOAT_EQ (processor.value (c.id), c.expected);
        // One value change per set, and a start and end gesture only when one is asked for.
        EXPECT_EQ (listener.changes, 1);
        EXPECT_EQ (listener.gestureStarts, c.gesture ? 1 : 0);
        EXPECT_EQ (listener.gestureEnds, c.gesture ? 1 : 0);

        // The same value again tells the host nothing, with or without a gesture.
        processor.set (c.id, c.expected, true);
        // Writing the out-of-range value again clamps to the value already held, so the host hears
        // nothing new.
        processor.set (c.id, c.written, false);
        EXPECT_EQ (listener.changes, 1);
        EXPECT_EQ (listener.gestureStarts, c.gesture ? 1 : 0);
    }
}

TEST (Parameters, OctaveIsAlwaysAWholeStepAfterHostAutomation)
{
    StarlyreProcessor processor;
    auto* octave = processor.parameters.getParameter ("octave");
    // Steps through normalised values from 0 to 1 in hundredths, so values between octave steps
    // are tried too.
    for (float normalised = 0.0f; normalised <= 1.0f; normalised += 0.01f)
    {
        octave->setValueNotifyingHost (normalised);
        const float v = processor.value ("octave");
        EXPECT_TRUE (v == -1.0f || v == 0.0f || v == 1.0f) << normalised << " -> " << v;
    }
}

TEST (Parameters, ABrokenHostsValuesPlayAsTheRangeAllows)
{
    // A host should send 0 to 1; one that sends NaN leaves it in the parameter, where the
    // framework's clamping lets it through (and from then on complains about it, as expected
    // here). The instrument then plays the parameter's default.
    for (const float sent : { std::numeric_limits<float>::quiet_NaN(), -1.0f, 2.0f, std::numeric_limits<float>::infinity() })
    {
        // Kept for the whole loop body, so the framework's assertions about the broken values
        // count as expected.
        const starlyre::test::ExpectedFrameworkAssertions brokenHost;
        Harness h;
        h.setParameter ("rhythmOn", 1.0f);
        for (const auto& c : parameterCases)
        {
            auto* parameter = h.processor.parameters.getParameter (c.id);
            // Writes the normalised value directly and then tells listeners, as an automating host
            // would.
            parameter->setValue (sent);
            parameter->sendValueChangedMessageToListeners (sent);
        }

        h.block (64);
        for (const auto& c : parameterCases)
        {
            const float v = h.processor.value (c.id);
            // Every parameter must read inside its range; after NaN, each must also read its
            // default.
            EXPECT_TRUE (v >= c.minimum && v <= c.maximum) << c.id << " after " << sent << " reads " << v;
            if (std::isnan (sent))
            {
                EXPECT_NEAR (v, c.defaultValue, 1e-6f) << c.id;
            }
        }

        h.note (1, 62);
        h.processor.requestSweep (true);
        // With every parameter pushed to the broken value, a key and a sweep must still make
        // sound.
        EXPECT_TRUE (isSoundOutput (h.block (4096))) << sent;
    }
}
