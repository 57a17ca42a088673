// Knobs, menus and the tempo control show their parameters and write what the player types or picks.
#include "EditorTestSupport.h"

#include "editor/Palette.h"
#include "processor/Parameters.h"

#include <stdexcept>

using namespace editor_test;

namespace
{
using BoundWidgets = EditorFixture;

// Finds the knob by the position of id among the eight macro ids, relying on knobs holding them in
// that order. An id that is not a macro throws, so a mistyped id fails the test instead of reading
// past the array.
juce::Slider& knobSlider (StarlyreEditor::Impl& ui, const char* id)
{
    for (int k = 0; k < 8; ++k)
        if (juce::String (starlyre::parameters::macroIds[(size_t) k]) == id)
            return sliderOf (*ui.knobs[(size_t) k]);
    throw std::invalid_argument (id);
}
} // namespace

TEST_F (BoundWidgets, KnobsShowTheirValuesInTheirOwnUnits)
{
    struct Case
    {
        const char* id;
        float value;
        const char* shown;
    };
    // Sustain below one second shows whole milliseconds and from one second shows seconds with two
    // decimals, so 0.999 reads "999 ms" and 1.0 reads "1.00 s". Volume shows decibels to one
    // decimal, and the 0 to 1 knobs show percent.
    const Case cases[] {
        { "sustain", 0.25f, "250 ms" }, { "sustain", 0.999f, "999 ms" }, { "sustain", 1.0f, "1.00 s" },
        { "sustain", 1.4f, "1.40 s" },  { "volume", -12.0f, "-12.0 dB" }, { "volume", -36.0f, "-36.0 dB" },
        { "tone", 0.5f, "50%" },        { "chordLevel", 0.52f, "52%" },  { "space", 0.0f, "0%" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        harness.setParameter (c.id, c.value);
        auto* box = valueBox (knobSlider (ui(), c.id));
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getText(), c.shown);
    }
}

TEST_F (BoundWidgets, TypedValuesAreReadInTheKnobsUnits)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float expected;
    };
    // Units match without regard to case, so "250MS" is read as 0.25. A bare sustain number is in
    // seconds, while a bare number on a percent knob is in percent, so "0.5" on tone becomes
    // 0.005. Text that is not a number, "nan" and an overflowing number all give 0.
    const Case cases[] {
        { "sustain", "250 ms", 0.25f }, { "sustain", "250MS", 0.25f },   { "sustain", "2", 2.0f },
        { "sustain", "2 s", 2.0f },     { "volume", "-6", -6.0f },       { "volume", "-12.0 dB", -12.0f },
        { "tone", "50", 0.5f },         { "tone", "0.5", 0.005f },       { "harpLevel", "52%", 0.52f },
        { "tone", "loud", 0.0f },       { "tone", "nan", 0.0f },         { "tone", "1e999", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed " + c.typed);
        // Each start value differs from every expected value, so a typed entry that left the
        // parameter untouched would fail. Volume starts at -30 because it has both -6 and -12
        // among its cases.
        harness.setParameter (c.id, juce::String (c.id) == "volume" ? -30.0f : 0.7f);
        auto& slider = knobSlider (ui(), c.id);
        // The synchronous notification carries the text through the slider to the parameter before
        // the checks.
        valueBox (slider)->setText (c.typed, juce::sendNotificationSync);

        const auto& range = processor().parameters.getParameter (c.id)->getNormalisableRange();
        // The expected value is snapped to the parameter's legal range and step, as the parameter
        // itself would be.
        EXPECT_NEAR (parameter (processor(), c.id), range.snapToLegalValue (c.expected), 1e-6f);
        EXPECT_TRUE (std::isfinite (parameter (processor(), c.id)));
    }
}

TEST_F (BoundWidgets, DoubleClickReturnsEveryKnobToItsDefault)
{
    for (const auto* id : starlyre::parameters::macroIds)
    {
        SCOPED_TRACE (id);
        auto* param = processor().parameters.getParameter (id);
        // getDefaultValue is normalised, so it is converted to the parameter's own units to
        // compare with what the processor reports.
        const float defaultValue = param->convertFrom0to1 (param->getDefaultValue());
        harness.setParameter (id, param->convertFrom0to1 (0.9f));
        // This guards against a parameter whose default sits at 0.9 normalised, where the
        // double-click would prove nothing.
        ASSERT_NE (parameter (processor(), id), defaultValue);

        auto& slider = knobSlider (ui(), id);
        // The last argument is the click count, so this is a double-click at the knob's centre.
        slider.mouseDoubleClick (mouseAt (slider, slider.getLocalBounds().getCentre().toFloat(), 2));
        EXPECT_FLOAT_EQ (parameter (processor(), id), defaultValue);
    }
    // Sustain's default is also pinned to a value, 1.4 s.
    EXPECT_FLOAT_EQ (parameter (processor(), "sustain"), 1.4f);
}

TEST_F (BoundWidgets, MenusMapItemsToParameterValuesWithTheirOffset)
{
    struct Case
    {
        juce::ComboBox& menu;
        const char* id;
        float value;
        const char* shown;
    };
    const Case cases[] {
        { ui().octaveMenu, "octave", -1.0f, "-1 octave" },  { ui().octaveMenu, "octave", 0.0f, "Original" },
        { ui().octaveMenu, "octave", 1.0f, "+1 octave" },   { ui().qualityMenu, "quality", 2.0f, "Seventh" },
        { ui().qualityMenu, "quality", 5.0f, "Diminished 7" }, { ui().voiceMenu, "voice", 2.0f, "Glass" },
        { ui().rhythmMenu, "rhythm", 2.0f, "Slow Rock" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        // In the first loop the parameter drives the menu text; in the second loop the text chosen
        // in the menu drives the parameter.
        harness.setParameter (c.id, c.value);
        EXPECT_EQ (c.menu.getText(), c.shown);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("choosing ") + c.shown);
        // The loop starts from a value other than the one chosen: 1 when the case's value is 0,
        // otherwise 0.
        harness.setParameter (c.id, c.value == 0.0f ? 1.0f : 0.0f);
        c.menu.setText (c.shown, juce::sendNotificationSync);
        EXPECT_EQ (parameter (processor(), c.id), c.value);
    }
}

TEST_F (BoundWidgets, EachChoiceMenuListsItsParametersChoicesInOrder)
{
    // Where a menu has words of its own (the chord types), its item i still stands for choice i.
    const std::pair<juce::ComboBox*, const char*> menus[] { { &ui().voiceMenu, "voice" },
                                                            { &ui().qualityMenu, "quality" },
                                                            { &ui().rhythmMenu, "rhythm" } };
    for (const auto& [menu, id] : menus)
    {
        SCOPED_TRACE (id);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor().parameters.getParameter (id));
        ASSERT_NE (choice, nullptr);
        ASSERT_EQ (menu->getNumItems(), choice->choices.size());
        // Walking from the last item down makes every selection a change of the menu's index, so
        // each item is picked and read back.
        for (int i = menu->getNumItems() - 1; i >= 0; --i)
        {
            menu->setSelectedItemIndex (i, juce::sendNotificationSync);
            EXPECT_EQ (choice->getIndex(), i) << menu->getItemText (i);
        }
    }
}

TEST_F (BoundWidgets, ValueBoxesAreTheLookAndFeelsOwn)
{
    // Made before the window's look-and-feel reached them, they would keep the framework's font.
    const auto expected = starlyre::ui::font (11.5f, false);
    // The check covers two knobs and the tempo slider, each with a value box.
    for (auto* slider : { &knobSlider (ui(), "tone"), &knobSlider (ui(), "volume"), &ui().tempoSlider })
    {
        SCOPED_TRACE (slider->getName());
        auto* box = valueBox (*slider);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getFont(), expected);
        EXPECT_EQ (box->findColour (juce::Label::textColourId), starlyre::ui::palette::text);
    }
}

TEST_F (BoundWidgets, TempoShowsWholeBeatsHalfwayToEven)
{
    // Ties round to the even beat: 110.5 shows 110 and 111.5 shows 112, while 110.6 and 110.4
    // round to the nearest beat.
    for (const auto& [bpm, shown] : { std::pair { 110.6f, "111" }, std::pair { 110.5f, "110" },
                                      std::pair { 111.5f, "112" }, std::pair { 110.4f, "110" } })
    {
        SCOPED_TRACE (bpm);
        harness.setParameter ("tempo", bpm);
        EXPECT_EQ (valueBox (ui().tempoSlider)->getText(), shown);
    }
}
