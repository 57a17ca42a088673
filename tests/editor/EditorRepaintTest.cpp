// The window's poll repaints only what changed, and what it repaints keeps the window's picture
// exactly as a full repaint would draw it.
#include "EditorTestSupport.h"

#include "../gui/RepaintRecorder.h"
#include "editor/Palette.h"

using namespace editor_test;
namespace layout = starlyre::ui::layout;
using starlyre::ui::StringGeometry;

namespace
{
constexpr int blocksPerTick = 4;   // 2048 samples at 48 kHz: about one 24 Hz tick of audio
constexpr int settleTicks = 200;   // every fade comes to rest well within this

class EditorRepaint : public EditorFixture
{
protected:
    EditorRepaint() { settle(); }

    /** Audio runs on between ticks, as it does while a window is open. Returns every area asked
        for since the last call, by the tick or by anything before it. */
    juce::RectangleList<int> playTick()
    {
        for (int i = 0; i < blocksPerTick; ++i)
            harness.block (512);
        tick();
        return recorder.takeAreas();
    }

    void settle()
    {
        for (int i = 0; i < settleTicks; ++i)
            playTick();
    }

    juce::Rectangle<int> plateArea (juce::Rectangle<float> plateLocal) const
    {
        return plateLocal.getSmallestIntegerContainer() + layout::strumPlate.getPosition();
    }

    StringGeometry strings { (float) layout::strumPlate.getWidth(), (float) layout::strumPlate.getHeight() };
    RepaintRecorder recorder { *editor };
};

juce::Rectangle<int> unionOf (std::initializer_list<juce::Rectangle<int>> boxes)
{
    juce::Rectangle<int> all;
    for (const auto& box : boxes)
        all = all.isEmpty() ? box : all.getUnion (box);
    return all;
}

/** Where two pictures differ (empty when they are the same). */
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> area;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}
} // namespace

TEST_F (EditorRepaint, AnIdleTickRepaintsNothing)
{
    EXPECT_TRUE (playTick().isEmpty());

    // A chord that has rung out and a rhythm that has stopped are idle too.
    processor().requestChord (7, 0, true);
    processor().requestChord (7, 0, false);
    harness.setParameter ("rhythmOn", 1.0f);
    settle();
    harness.setParameter ("rhythmOn", 0.0f);
    processor().requestAllOff();
    settle();
    EXPECT_TRUE (playTick().isEmpty()) << playTick().getBounds().toString();
}

TEST_F (EditorRepaint, EachChangeRepaintsOnlyItsArea)
{
    struct Case
    {
        const char* change;
        std::function<void()> make;
        juce::Rectangle<int> within;
    };
    // Areas are widened by the pixel that antialiased edges may touch.
    const Case cases[] {
        { "the level rises", [&] { processor().outputPeak.store (0.5f); }, plateArea (strings.meter()).expanded (1) },
        { "a string sounds", [&] { processor().activeString.store (4); }, plateArea (strings.column (4)).expanded (1) },
        { "the rhythm steps", [&] { processor().activeStep.store (3); }, layout::pulseLamp.expanded (1) },
        { "host sync is switched off", [&] { harness.setParameter ("sync", 0.0f); }, layout::rhythmCard },
        { "the chord changes",
          [&]
          {
              processor().activeRoot.store (2);
              harness.setParameter ("root", 2.0f);
          },
          unionOf ({ layout::chordButton (0, 0), layout::chordButton (2, layout::chordColumns - 1),
                     plateArea (strings.display()).expanded (1) }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        settle();
        c.make();
        tick(); // the poll alone, without audio that would change the display again
        const auto areas = recorder.takeAreas();
        EXPECT_FALSE (areas.isEmpty());
        EXPECT_TRUE (c.within.contains (areas.getBounds())) << areas.getBounds().toString();
    }
}

TEST_F (EditorRepaint, RepaintedAreasKeepThePictureAFullRepaintDraws)
{
    auto frame = recorder.fullFrame();
    const auto tickAndCompare = [&] (const char* moment, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            recorder.paintInto (frame, playTick());
        SCOPED_TRACE (moment);
        const auto stale = differingArea (frame, recorder.fullFrame());
        EXPECT_TRUE (stale.isEmpty()) << "stale pixels in " << stale.toString();
    };

    processor().requestChord (7, 0, true);
    tickAndCompare ("a chord sweeping in", 3);
    tickAndCompare ("the sweep ringing", 12);
    processor().requestStrum (0, 0.9f);
    tickAndCompare ("a string plucked", 2);
    harness.setParameter ("rhythmOn", 1.0f);
    harness.setParameter ("sync", 0.0f);
    tickAndCompare ("the rhythm running on its own tempo", 20);
    processor().requestChord (2, 1, true);
    tickAndCompare ("another chord", 5);
    harness.setParameter ("rhythmOn", 0.0f);
    processor().requestAllOff();
    tickAndCompare ("everything stopped and faded", settleTicks);
}
