// The window's shell: presets, buttons, the 24 Hz poll and uniform scaling.
#include "EditorTestSupport.h"

#include "editor/Palette.h"

using namespace editor_test;
namespace layout = starlyre::ui::layout;
namespace palette = starlyre::ui::palette;

namespace
{
using EditorShell = EditorFixture;

/** The colour at a design-canvas point, as the canvas paints it. */
juce::Colour canvasColourAt (StarlyreEditor::Impl& ui, juce::Point<int> p)
{
    // The one-pixel snapshot is taken of the canvas itself at scale 1.0, so a design-canvas point
    // is read at pixel (0, 0) whatever size the editor has.
    const auto image = ui.canvas.createComponentSnapshot ({ p.x, p.y, 1, 1 }, false, 1.0f);
    return image.getPixelAt (0, 0);
}

// The canvas transform is a pure scale, so its x factor is the uniform scale.
float scaleOf (const juce::Component& c) { return c.getTransform().mat00; }
} // namespace

TEST_F (EditorShell, PresetArrowsWrapAroundAndTheBoxFollows)
{
    struct Case
    {
        int start;
        juce::TextButton& arrow;
        int expected;
    };
    // The presets run from 0 to 5: previous from 0 wraps to 5 and next from 5 wraps to 0, while
    // the middle cases step by one.
    const Case cases[] { { 0, ui().previousButton, 5 }, { 5, ui().nextButton, 0 }, { 2, ui().nextButton, 3 },
                         { 3, ui().previousButton, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arrow.getButtonText() + " from " + juce::String (c.start));
        processor().loadPreset (c.start);
        click (c.arrow);
        EXPECT_EQ (processor().getCurrentProgram(), c.expected);
        EXPECT_EQ (ui().presetBox.getSelectedItemIndex(), c.expected);
        EXPECT_EQ (ui().presetBox.getText(), processor().getProgramName (c.expected));
    }
}

TEST_F (EditorShell, ChoosingAPresetLoadsItAndAHostLoadShowsWithoutASecondLoad)
{
    ASSERT_EQ (ui().presetBox.getNumItems(), StarlyreProcessor::presetCount);
    // Picking an item with a synchronous notification loads that preset at once.
    ui().presetBox.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (processor().getCurrentProgram(), 4);

    // A load from outside the window leaves the box showing the old preset until the next poll.
    processor().loadPreset (2);
    harness.setParameter ("tone", 0.91f); // a second load would put the preset's tone back
    EXPECT_EQ (ui().presetBox.getSelectedItemIndex(), 4);
    tick();
    // The poll only shows the new program and does not load it again: a second load would have put
    // back the preset's tone in place of the 0.91 set after the first load.
    EXPECT_EQ (ui().presetBox.getSelectedItemIndex(), 2);
    EXPECT_FLOAT_EQ (parameter (processor(), "tone"), 0.91f);
}

TEST_F (EditorShell, ButtonsRequestSweepsAndAllOff)
{
    click (ui().strumUpButton);
    click (ui().strumDownButton);
    const auto events = queued();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].type, Event::Sweep);
    // The up button sends first 1 and the down button sends 0.
    EXPECT_EQ (events[0].first, 1) << "up is low to high";
    EXPECT_EQ (events[1].type, Event::Sweep);
    EXPECT_EQ (events[1].first, 0);

    harness.note (1, 60);
    ASSERT_TRUE (ProcessorProbe::chordSounding (processor()));
    click (ui().allOffButton);
    // The all-off request takes effect on the audio thread, so a block must run before the chord
    // stops sounding.
    harness.block (16);
    EXPECT_FALSE (ProcessorProbe::chordSounding (processor()));
}

TEST_F (EditorShell, MeterJumpsUpAndFallsBackPerTick)
{
    struct Case
    {
        float peak;
        float expected;
    };
    // -54 dB and below read empty, 0 dB full; in between the meter is linear in decibels.
    const Case cases[] { { std::pow (10.0f, -27.0f / 20.0f), 0.5f }, { 0.0f, 0.5f * 0.91f }, { 1.0f, 1.0f },
                         { 0.0f, 0.91f }, { 0.0001f, 0.91f * 0.91f }, { 2.0f, 1.0f }, { 0.00001f, 0.91f } };
    for (const auto& c : cases)
    {
        processor().outputPeak.store (c.peak);
        tick();
        EXPECT_NEAR (ui().strumPlate.display().meterLevel, c.expected, 1e-5f) << "peak " << c.peak;
    }
}

TEST_F (EditorShell, AReportedStringFlashesOnlyWhenTheReportChanges)
{
    auto& plate = ui().strumPlate;
    processor().activeString.store (7);
    tick();
    EXPECT_EQ (plate.display().highlightString, 7);
    // A changed report lights the flash at 0.86, and each later tick multiplies it by 0.86.
    EXPECT_FLOAT_EQ (plate.display().flash, 0.86f);

    tick(); // the same report again: the flash keeps fading
    EXPECT_FLOAT_EQ (plate.display().flash, 0.86f * 0.86f);

    processor().activeString.store (-1);
    tick();
    EXPECT_EQ (plate.display().highlightString, 7) << "the end of a highlight does not move it";

    // Step 7 again after -1 counts as a change, so the flash is lit anew.
    processor().activeString.store (7);
    tick();
    EXPECT_FLOAT_EQ (plate.display().flash, 0.86f);

    int visibleTicks = 0;
    // After k more ticks the flash is 0.86^(k+1). That value first drops to 0.02 or below when k+1
    // is 26, so the loop counts 25 ticks.
    for (; plate.display().flash > 0.02f; ++visibleTicks)
        tick();
    EXPECT_EQ (visibleTicks, 25) << "a little over a second at 24 Hz, counting the tick that lit it";
}

TEST_F (EditorShell, PulseLampLightsOnANewStepAndFadesOnTheNinthTick)
{
    const juce::Point<int> lampCentre { 743, 412 };
    EXPECT_EQ (canvasColourAt (ui(), lampCentre), palette::outline) << "rhythm off";

    // A new step sets the pulse to 0.78, and each tick with the same step, or with none,
    // multiplies it by 0.78.
    processor().activeStep.store (0);
    tick();
    EXPECT_FLOAT_EQ (ui().stepPulse, 0.78f);
    EXPECT_NE (canvasColourAt (ui(), lampCentre), palette::outline);

    int litTicks = 0;
    for (int i = 0; i < 12; ++i)
    {
        tick(); // the rhythm keeps reporting step 0
        litTicks += canvasColourAt (ui(), lampCentre) != palette::outline ? 1 : 0;
    }
    // Of the twelve ticks that follow, the lamp is drawn lit on the first eight only.
    EXPECT_EQ (litTicks, 8);

    processor().activeStep.store (1);
    tick();
    EXPECT_FLOAT_EQ (ui().stepPulse, 0.78f);
    processor().activeStep.store (-1);
    tick();
    EXPECT_FLOAT_EQ (ui().stepPulse, 0.78f * 0.78f) << "a stopped rhythm fades";
}

TEST_F (EditorShell, TempoControlIsDimmedWhileFollowingTheHost)
{
    harness.setParameter ("sync", 1.0f);
    tick();
    EXPECT_FALSE (ui().tempoSlider.isEnabled());
    // The alpha is stored in eight bits, so it can differ from 0.38 by up to one step of 1/255.
    EXPECT_NEAR (ui().tempoSlider.getAlpha(), 0.38f, 1.0f / 255.0f) << "alpha is kept in eight bits";
    // The caption area is captured with sync on and again with sync off, and the two pictures must
    // differ somewhere.
    const auto captionWithSync = ui().canvas.createComponentSnapshot ({ 515, 550, 234, 17 });

    harness.setParameter ("sync", 0.0f);
    tick();
    EXPECT_TRUE (ui().tempoSlider.isEnabled());
    EXPECT_FLOAT_EQ (ui().tempoSlider.getAlpha(), 1.0f);

    // "MANUAL TEMPO / BPM" becomes "TEMPO / BPM": the caption is drawn anew.
    const auto captionWithout = ui().canvas.createComponentSnapshot ({ 515, 550, 234, 17 });
    bool differs = false;
    for (int x = 0; x < 234 && ! differs; ++x)
        for (int y = 0; y < 17 && ! differs; ++y)
            differs = captionWithSync.getPixelAt (x, y) != captionWithout.getPixelAt (x, y);
    EXPECT_TRUE (differs);
}

TEST_F (EditorShell, ScalesUniformlyFromTheTopLeftAndNeverReflows)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    // The scale is the smaller of width/1120 and height/780. For 1500 by 800 the height decides,
    // giving 800/780, and for 1000 by 1170 the width decides, giving 1000/1120.
    const Case cases[] { { 896, 624, 0.8f }, { 1680, 1170, 1.5f }, { 1120, 780, 1.0f },
                         { 1500, 800, 800.0f / 780.0f }, { 1000, 1170, 1000.0f / 1120.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (scaleOf (ui().canvas), c.scale);
        EXPECT_FLOAT_EQ (ui().canvas.getTransform().mat11, c.scale);
        EXPECT_EQ (ui().canvas.getPosition(), juce::Point<int> ());

        // Children keep their design bounds at every size, because only the canvas transform
        // changes. The plate's design corner at (790, 128) therefore lands at that point times the
        // scale.
        EXPECT_EQ (ui().strumPlate.getBounds(), layout::strumPlate);
        EXPECT_EQ (ui().chordButtons.back()->getBounds(), layout::chordButton (starlyre::ui::chordButtonTypes - 1, layout::chordColumns - 1));
        const auto plateCorner = editor->getLocalPoint (&ui().strumPlate, juce::Point<float> ());
        EXPECT_NEAR (plateCorner.x, 790.0f * c.scale, 1e-3f);
        EXPECT_NEAR (plateCorner.y, 128.0f * c.scale, 1e-3f);
    }
}

TEST_F (EditorShell, SizeRulesKeepTheAspectWithinTheirLimits)
{
    auto* rules = editor->getConstrainer();
    ASSERT_NE (rules, nullptr);
    EXPECT_DOUBLE_EQ (rules->getFixedAspectRatio(), 1120.0 / 780.0);
    // The limits are 0.8 and 1.5 times the 1120 by 780 design.
    EXPECT_EQ (rules->getMinimumWidth(), 896);
    EXPECT_EQ (rules->getMinimumHeight(), 624);
    EXPECT_EQ (rules->getMaximumWidth(), 1680);
    EXPECT_EQ (rules->getMaximumHeight(), 1170);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (EditorShell, EveryWidgetSitsInsideTheCanvasWithoutOverlappingAnother)
{
    const auto canvasBounds = ui().canvas.getLocalBounds();
    const auto& widgets = ui().canvas.getChildren();
    for (int i = 0; i < widgets.size(); ++i)
    {
        const auto a = widgets[i]->getBounds();
        EXPECT_TRUE (canvasBounds.contains (a)) << widgets[i]->getName();
        // Each pair is checked once, since j starts after i.
        for (int j = i + 1; j < widgets.size(); ++j)
            EXPECT_FALSE (a.intersects (widgets[j]->getBounds())) << widgets[i]->getName() << " / " << widgets[j]->getName();
    }
    // The play-from-keyboard switch and its layout menu are the nineteenth and twentieth.
    EXPECT_EQ (widgets.size(), 20 + 36 + 8);
}

TEST_F (EditorShell, EveryCardFramesItsWidgetsAndCaptionsAndEveryPlacedWidgetIsOnOne)
{
    const auto cards = layout::cards();
    for (size_t i = 0; i < cards.size(); ++i)
    {
        const auto& card = cards[i];
        SCOPED_TRACE (card.captions.front().text);
        for (const auto& caption : card.captions)
            EXPECT_TRUE (card.bounds.contains (caption.box)) << caption.text;
        // Cards must not overlap one another, each pair checked once.
        for (size_t j = i + 1; j < cards.size(); ++j)
            EXPECT_FALSE (card.bounds.intersects (cards[j].bounds)) << cards[j].captions.front().text;
    }
    EXPECT_TRUE (layout::rhythmCard.contains (layout::tempoCaption));

    // A widget the window places on a card lies wholly inside it, never across its edge.
    int framed = 0;
    for (auto* widget : ui().canvas.getChildren())
    {
        for (const auto& card : cards)
        {
            if (! card.bounds.intersects (widget->getBounds()))
                continue;
            EXPECT_TRUE (card.bounds.contains (widget->getBounds())) << widget->getName();
            ++framed;
        }
    }
    // framed counts each widget once for every card it touches. A widget touching two cards would
    // add two and fail both this total and the containment check.
    EXPECT_EQ (framed, 36 + 8 + 5 + 7) << "chord buttons, knobs, the rhythm card's five and the strip's seven";
}
