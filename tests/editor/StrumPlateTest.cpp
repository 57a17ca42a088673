// Brushing the strum plate: every crossed string in order, one velocity per mouse event.
#include "EditorTestSupport.h"

using namespace editor_test;
using starlyre::ui::StrumPlate;
using starlyre::ui::StringGeometry;

namespace
{
// The plate's clock returns this value, so each step's ms becomes the time the plate sees for that
// event. Every test in the file shares it.
double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

// One expected or queued strum: a string index and its velocity. Equality allows 1e-4 on the
// velocity because expected values such as 0.62 + 0.14 * 2 / 1000 are computed in float.
struct Pluck
{
    int string;
    float velocity;
    bool operator== (const Pluck& o) const { return string == o.string && std::abs (velocity - o.velocity) < 1e-4f; }
};

// Lets googletest print plucks when a vector comparison fails.
std::ostream& operator<< (std::ostream& out, const Pluck& p) { return out << "(" << p.string << ", " << p.velocity << ")"; }

/** One mouse event of a gesture: where the pointer is and when. */
struct Step
{
    enum Kind
    {
        down,
        drag,
        up
    } kind;
    float x;
    float y;
    double ms;
};

class StrumPlateGestures : public EditorFixture
{
protected:
    // Routes the plate's time through fakeClock, so velocities depend only on the ms values in
    // each Step.
    StrumPlateGestures() { plate.clock = &fakeClock; }

    /** Plays the gesture on the editor's plate and returns the plucks it queued. */
    std::vector<Pluck> play (const std::vector<Step>& steps)
    {
        harness.block (16);
        for (const auto& step : steps)
        {
            // Set before the event so that the plate reads this step's time while it handles the
            // event.
            fakeNow = step.ms;
            const auto e = mouseAt (plate, { step.x, step.y });
            if (step.kind == Step::down)
                plate.mouseDown (e);
            else if (step.kind == Step::drag)
                plate.mouseDrag (e);
            else
                plate.mouseUp (e);
        }

        // Only Strum events are kept; anything else that was queued is dropped.
        std::vector<Pluck> plucks;
        for (const auto& e : queued())
            if (e.type == Event::Strum)
                plucks.push_back ({ e.first, e.velocity });
        return plucks;
    }

    // The centre of a string in plate coordinates, from the same geometry that the plate's size
    // defines.
    float x (int string) const { return geometry.centre (string); }

    StrumPlate& plate = ui().strumPlate;
    // Declared after plate, so plate is already bound when its width and height size the geometry.
    StringGeometry geometry { (float) plate.getWidth(), (float) plate.getHeight() };
};

constexpr float middleY = 300.0f;
} // namespace

TEST_F (StrumPlateGestures, PlucksEveryCrossedStringInOrderWithOneVelocityPerEvent)
{
    // The fixed offsets in the cases (21 px, ±9 px, 159 px) assume this width and a 20 px string
    // pitch.
    ASSERT_EQ (plate.getWidth(), 302);
    ASSERT_EQ (geometry.pitch(), 20.0f);

    struct Case
    {
        const char* gesture;
        std::vector<Step> steps;
        std::vector<Pluck> expected;
    };
    const float right = (float) plate.getWidth();
    // A press gives 0.8. Each drag gives 0.62 + 0.14 × speed in px/ms, capped at 0.98, and every
    // string that event crosses shares that velocity. From string 2 to 7 the drag moves 100 px in
    // 100 ms, a speed of 1, so strings 3..7 get 0.76. The pause case moves 20 px in 10 ms, a speed
    // of 2, giving 0.90. The fast case moves 20 px in 7.7 ms, giving 0.984, which is capped to
    // 0.98.
    const Case cases[] {
        { "a press at the left edge of the strings", { { Step::down, 21.0f, middleY, 0 } }, { { 0, 0.8f } } },
        { "a press just above the strings, and its drag",
          { { Step::down, x (3), 159.0f, 0 }, { Step::drag, x (9), middleY, 100 } }, {} },
        { "a press on the right frame", { { Step::down, right - 21.0f, middleY, 0 } }, {} },
        { "a press below the strings", { { Step::down, x (3), geometry.bottom(), 0 } }, {} },
        { "from string 2 to 7 in one event, then back to 5",
          { { Step::down, x (2), middleY, 0 }, { Step::drag, x (7), middleY, 100 }, { Step::drag, x (5), 20.0f, 140 } },
          { { 2, 0.8f }, { 3, 0.76f }, { 4, 0.76f }, { 5, 0.76f }, { 6, 0.76f }, { 7, 0.76f }, { 6, 0.76f }, { 5, 0.76f } } },
        { "a very slow brush",
          { { Step::down, x (4) + 9.0f, middleY, 0 }, { Step::drag, x (5) - 9.0f, middleY, 1000 } },
          { { 4, 0.8f }, { 5, 0.62f + 0.14f * 2.0f / 1000.0f } } },
        { "a brush at 2.57 pixels per millisecond or faster",
          { { Step::down, x (4), middleY, 0 }, { Step::drag, x (5), middleY, 7.7 }, { Step::drag, x (6), middleY, 8.7 } },
          { { 4, 0.8f }, { 5, 0.98f }, { 6, 0.98f } } },
        { "two events in the same millisecond count as one millisecond apart",
          { { Step::down, x (4) + 9.5f, middleY, 0 }, { Step::drag, x (5) - 9.5f, middleY, 0 } },
          { { 4, 0.8f }, { 5, 0.76f } } },
        { "a pause without movement still moves the speed reference",
          { { Step::down, x (4), middleY, 0 }, { Step::drag, x (4), middleY, 1000 }, { Step::drag, x (5), middleY, 1010 } },
          { { 4, 0.8f }, { 5, 0.9f } } },
        { "beyond the right edge the brush stays on string 12",
          { { Step::down, x (11), middleY, 0 }, { Step::drag, right + 80.0f, middleY, 100 },
            { Step::drag, right + 300.0f, 900.0f, 200 } },
          { { 11, 0.8f }, { 12, 0.62f + 0.14f * (right + 80.0f - x (11)) / 100.0f } } },
        { "a new gesture after the mouse comes up starts from its own press",
          { { Step::down, x (1), middleY, 0 }, { Step::up, x (1), middleY, 10 }, { Step::drag, x (8), middleY, 20 } },
          { { 1, 0.8f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gesture);
        EXPECT_EQ (play (c.steps), c.expected);
        // Releases whatever gesture the case left open, so the next case starts with no press in
        // progress.
        mouseUp (plate, {});
    }
}

TEST_F (StrumPlateGestures, APluckHighlightsItsString)
{
    // The drag from 2 to 6 plucks strings 3..6 in order, so the last of them, 6, is expected to be
    // highlighted.
    play ({ { Step::down, x (2), middleY, 0 }, { Step::drag, x (6), middleY, 50 } });
    EXPECT_EQ (plate.display().highlightString, 6);
    EXPECT_EQ (plate.display().flash, 1.0f);
}
