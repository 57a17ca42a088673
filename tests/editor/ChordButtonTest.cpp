// Chord buttons behave like keys: one press, one release, whatever the pointer does in between.
#include "EditorTestSupport.h"

using namespace editor_test;
using starlyre::ui::ChordButton;
using State = juce::Button::ButtonState;

namespace
{
constexpr int gPosition = 6; // "G" in the fifths order
constexpr int gRoot = 7;

/** The presses (true) and releases (false) waiting in the queue. */
std::vector<bool> presses (const std::vector<Event>& events)
{
    std::vector<bool> result;
    for (const auto& e : events)
        if (e.type == Event::ChordPress || e.type == Event::ChordRelease)
            result.push_back (e.type == Event::ChordPress);
    return result;
}

using ChordButtons = EditorFixture;
} // namespace

TEST_F (ChordButtons, SendOnePressAndOneReleaseWhateverThePointerDoes)
{
    struct Case
    {
        const char* gesture;
        std::vector<State> states;
        std::vector<bool> expected;
    };
    const Case cases[] {
        { "hover and leave", { State::buttonOver, State::buttonNormal }, {} },
        { "press, move within, release", { State::buttonOver, State::buttonDown, State::buttonDown, State::buttonOver },
          { true, false } },
        { "dragged off while held", { State::buttonDown, State::buttonNormal }, { true, false } },
        { "dragged off and back on", { State::buttonDown, State::buttonNormal, State::buttonDown, State::buttonOver },
          { true, false, true, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gesture);
        harness.block (16); // the audio thread empties the queue
        ChordButton button (processor(), 2, 1, "D");
        for (const auto state : c.states)
            button.setState (state);

        EXPECT_EQ (presses (queued()), c.expected);
        for (const auto& e : queued())
        {
            EXPECT_EQ (e.first, 2);
            EXPECT_EQ (e.second, 1);
        }
    }
}

TEST_F (ChordButtons, AMouseClickOnTheWindowPressesAndReleasesItsChord)
{
    auto& button = *ui().chordButtons[gPosition];
    const auto centre = button.getLocalBounds().getCentre().toFloat();

    mouseDown (button, centre);
    ASSERT_EQ (queued().size(), 1u);
    EXPECT_EQ (queued()[0].type, Event::ChordPress);
    EXPECT_EQ (queued()[0].first, gRoot);
    EXPECT_EQ (queued()[0].second, 0);

    // Released before any repaint: the framework's flash of the button must not press it again.
    mouseUp (button, centre);
    EXPECT_EQ (presses (queued()), (std::vector<bool> { true, false }));
}

TEST_F (ChordButtons, ClosingTheWindowDuringAPressReleasesTheChord)
{
    auto& button = *ui().chordButtons[starlyre::ui::layout::chordColumns + gPosition]; // G minor
    mouseDown (button, { 20.0f, 20.0f });
    editor.reset();

    const auto events = queued();
    ASSERT_EQ (presses (events), (std::vector<bool> { true, false }));
    EXPECT_EQ (events[1].first, gRoot);
    EXPECT_EQ (events[1].second, 1);
}

TEST_F (ChordButtons, ButtonsShowTheChordParametersNotWhetherTheChordSounds)
{
    harness.setParameter ("hold", 0.0f);
    for (int quality = 0; quality < 7; ++quality)
    {
        SCOPED_TRACE (quality);
        harness.setParameter ("root", (float) gRoot);
        harness.setParameter ("quality", (float) quality);

        std::vector<int> lit;
        for (int i = 0; i < 36; ++i)
            if (ui().chordButtons[(size_t) i]->isCurrent())
                lit.push_back (i);

        // Only the three button rows have a button to light; the other four types light none.
        if (quality < starlyre::ui::chordButtonTypes)
            EXPECT_EQ (lit, std::vector<int> { quality * starlyre::ui::layout::chordColumns + gPosition });
        else
            EXPECT_TRUE (lit.empty());
    }

    // A chord played and let go with hold off stops sounding but its button stays lit.
    auto& aMinor = *ui().chordButtons[starlyre::ui::layout::chordColumns + 8];
    aMinor.setState (State::buttonDown);
    harness.block (64);
    aMinor.setState (State::buttonNormal);
    harness.block (64);
    EXPECT_FALSE (ProcessorProbe::chordSounding (processor()));
    EXPECT_TRUE (aMinor.isCurrent());
}
