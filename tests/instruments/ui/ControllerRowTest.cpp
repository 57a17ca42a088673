// A row shows its slot's source and clashes, and tunes knob decoding.
#include "ControllerUiTestSupport.h"

#include <stdexcept>

using namespace instruments::test;

// Slots 0 and 9 are bound on the map directly, not through the panel, so the panel is refreshed
// before its rows are read.
TEST_F (ControllerSetup, RowsShowSourcesAndWarnOfClashes)
{
    ASSERT_TRUE (map.setBinding (0, noteSource (10, 36)).wasOk());
    ASSERT_TRUE (map.setBinding (9, ccSource (1, 21)).wasOk());
    panel->refresh();

    // One expected row state: the source label's text, whether it warns of a clash, and whether
    // its Clear button can be used.
    struct Case
    {
        const char* row;
        const char* text;
        bool warns;
        bool clearable;
    };
    const Case cases[] {
        { "1  Major", "Note 36  /  Ch 10  !", true, true }, // a key on channel 10 plays the same note
        { "K2  Sustain", "CC 21  /  Ch 1", false, true },
        { "2  Minor", "Unassigned", false, false },
    };
    for (const auto& c : cases)
    {
        // SCOPED_TRACE adds the row name to any failure inside the loop.
        SCOPED_TRACE (c.row);
        auto& label = sourceLabel (c.row);
        EXPECT_EQ (label.getText(), c.text);
        // A warning row draws its source in the theme's accent colour; every other row uses the
        // muted text colour.
        EXPECT_EQ (label.findColour (juce::Label::textColourId), c.warns ? testTheme.accent : testTheme.mutedText);
        // A clash adds a line to the tooltip, so a newline in it goes with a warning and its
        // absence with none.
        EXPECT_EQ (label.getTooltip().contains ("\n"), c.warns);
        auto& clear = widget (row (c.row), juce::String ("Clear ") + c.row);
        EXPECT_EQ (clear.isEnabled(), c.clearable);
        // A row with nothing to clear dims its button to 0.42 alpha; the tolerance of 1/255 allows
        // for JUCE keeping component alpha in 255 steps.
        EXPECT_NEAR (clear.getAlpha(), c.clearable ? 1.0f : 0.42f, 1.0f / 255.0f);
    }
    // The tooltip ends with the map's own clash text for slot 0, so panel and map report the same
    // conflict.
    EXPECT_TRUE (sourceLabel ("1  Major").getTooltip().endsWith (map.conflictText (0)));
}

TEST_F (ControllerSetup, RelativeEncodersDimPickupAndAbsoluteRestoresIt)
{
    // The binding goes straight into the map; calling timerCallback by hand lets the panel see it
    // without waiting for a real timer.
    ASSERT_TRUE (map.setBinding (8, ccSource (1, 20, 0, false)).wasOk());
    panel->timerCallback();
    click (button ("Knobs"));
    auto& formats = widget<juce::ComboBox> (row ("K1  Tone"), "K1  Tone encoder format");
    auto& pickup = widget<juce::ToggleButton> (row ("K1  Tone"), "K1  Tone pickup");
    EXPECT_TRUE (pickup.isEnabled());
    EXPECT_FALSE (pickup.getToggleState());

    // Formats 1 to 3 are the relative encodings: each must be written to the binding's mode and
    // must disable pickup and dim it to 0.4 alpha.
    for (const auto& [format, text] : { std::pair { 1, "Relative: offset" }, std::pair { 2, "Relative: 2s" },
                                        std::pair { 3, "Relative: sign" } })
    {
        SCOPED_TRACE (text);
        // sendNotificationSync runs the box's change handler before setText returns, so the map
        // can be checked on the next line.
        formats.setText (text, juce::sendNotificationSync);
        EXPECT_EQ (map.binding (8).mode, format);
        EXPECT_FALSE (pickup.isEnabled());
        EXPECT_NEAR (pickup.getAlpha(), 0.4f, 1.0f / 255.0f);
    }

    formats.setText ("Absolute", juce::sendNotificationSync);
    EXPECT_TRUE (pickup.isEnabled());
    EXPECT_FLOAT_EQ (pickup.getAlpha(), 1.0f);
    EXPECT_FALSE (pickup.getToggleState()) << "its earlier state comes back";

    // Pickup can be switched on only after Absolute is chosen again, because relative formats
    // disable the toggle.
    click (pickup);
    EXPECT_TRUE (map.binding (8).pickup);
    EXPECT_EQ (map.binding (8).number, 20) << "tuning keeps the source";

    formats.setText ("Relative: 2s", juce::sendNotificationSync);
    // After Clear, the format box is back at Absolute, yet the pickup toggle still reads on, and
    // the source label reads Unassigned.
    click (widget (row ("K1  Tone"), "Clear K1  Tone"));
    EXPECT_EQ (formats.getText(), "Absolute");
    EXPECT_TRUE (pickup.getToggleState());
    EXPECT_EQ (sourceLabel ("K1  Tone").getText(), "Unassigned");
}
