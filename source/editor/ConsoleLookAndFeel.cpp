// Drawing recipes for buttons, switches, menus and knobs.
#include "editor/ConsoleLookAndFeel.h"

#include "editor/ChordButton.h"
#include "editor/Palette.h"

namespace starlyre::ui
{
namespace
{
// The corner radius of every rounded box drawn here. The focus rings add to it so that their
// corners curve like the widget's corners seen from further out.
constexpr float cornerSize = 5.0f;

/** Local bounds moved onto pixel centres, so 1-pixel outlines stay crisp. */
juce::Rectangle<float> outlineBounds (const juce::Component& component)
{
    const auto b = component.getLocalBounds().toFloat();
    // Worked example: a 100×24 component gives {0.5, 0.5, 99, 23}, so a 1-pixel stroke covers
    // exactly pixels 0 to 99. jmax keeps a zero-sized component from getting a negative width or
    // height.
    return { b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
             juce::jmax (0.0f, b.getHeight() - 1.0f) };
}

// Angles are in radians, clockwise from twelve o'clock, as juce::Path::addCentredArc takes them.
// The same radius is used on both axes, so the arc is always circular.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    // A 2-pixel stroke with rounded ends, so the value arc's tip looks the same as the track's
    // ends.
    g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

ConsoleLookAndFeel::ConsoleLookAndFeel()
{
    // The class's own IDs sit beside the framework's IDs. Recipes look colours up with findColour,
    // and openControllerPanel reads back the first group, so everything changes through this one
    // table.
    const std::pair<int, juce::Colour> table[] {
        { backgroundColourId, palette::background },
        { surfaceColourId, palette::surface },
        { textColourId, palette::text },
        { mutedTextColourId, palette::mutedText },
        { outlineColourId, palette::outline },
        { darkColourId, palette::dark },
        { accentColourId, palette::accent },
        { brassColourId, palette::brass },
        { creamColourId, palette::cream },
        { juce::PopupMenu::backgroundColourId, palette::surface },
        { juce::PopupMenu::textColourId, palette::text },
        { juce::PopupMenu::highlightedBackgroundColourId, palette::accent },
        { juce::PopupMenu::highlightedTextColourId, palette::cream },
        { juce::PopupMenu::headerTextColourId, palette::mutedText }, // the heading over the user presets
        { juce::TooltipWindow::backgroundColourId, palette::dark },
        { juce::TooltipWindow::textColourId, palette::cream },
        { juce::TooltipWindow::outlineColourId, palette::dark },
        { juce::Slider::textBoxTextColourId, palette::text },
        { juce::Slider::textBoxOutlineColourId, palette::none },
        { juce::Slider::textBoxBackgroundColourId, palette::none },
        { juce::Slider::textBoxHighlightColourId, palette::brass.withAlpha (0.5f) },
        { juce::TextEditor::textColourId, palette::text },
        { juce::TextEditor::backgroundColourId, palette::surface },
        { juce::TextEditor::highlightColourId, palette::brass.withAlpha (0.5f) },
        { juce::TextEditor::highlightedTextColourId, palette::text },
        { juce::TextEditor::outlineColourId, palette::outline },
        { juce::TextEditor::focusedOutlineColourId, palette::accent },
    };
    // Each pair is written once; no ID appears twice, so no entry overwrites another.
    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

ConsoleLookAndFeel::~ConsoleLookAndFeel() = default;

// The colour passed in by the framework is ignored. The fill is chosen in this order: toggled on
// (accent), then hovered or pressed, then plain surface.
void ConsoleLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool down)
{
    const auto r = outlineBounds (button);
    const bool focused = button.hasKeyboardFocus (true);

    // Worked example: a toggled button under the mouse stays accent. Hover shows only on buttons
    // that are off.
    g.setColour (button.getToggleState() ? findColour (accentColourId)
                 : (highlighted || down)  ? findColour (backgroundColourId).darker (0.035f)
                                          : findColour (surfaceColourId));
    g.fillRoundedRectangle (r, cornerSize);

    g.setColour (focused ? findColour (accentColourId) : findColour (outlineColourId));
    // hasKeyboardFocus(true) also counts focus held by a child. A focused button gets the accent
    // outline at 1.8 pixels instead of 1.
    g.drawRoundedRectangle (r, cornerSize, focused ? 1.8f : 1.0f);
}

// The button height is ignored: every text button uses the same size.
juce::Font ConsoleLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return font (10.5f, true); }

void ConsoleLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Cream text on a toggled button pairs with the accent fill that drawButtonBackground gives
    // it.
    g.setColour (button.getToggleState() ? findColour (creamColourId) : findColour (textColourId));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The 4-pixel inset keeps text off the outline. With at most one line, long text is squeezed
    // or cut rather than wrapped.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (4), juce::Justification::centred, 1);
}

void ConsoleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto r = outlineBounds (button);
    const bool on = button.getToggleState();

    // The switch is drawn as a full rounded box with a lamp dot instead of a tick box. Hover uses
    // the plain background colour, with no darkening.
    g.setColour (on                      ? findColour (accentColourId)
                 : (highlighted || down) ? findColour (backgroundColourId)
                                         : findColour (surfaceColourId));
    g.fillRoundedRectangle (r, cornerSize);

    g.setColour (on ? findColour (accentColourId) : findColour (outlineColourId));
    g.drawRoundedRectangle (r, cornerSize, button.hasKeyboardFocus (true) ? 2.0f : 1.0f);

    g.setColour (on ? findColour (creamColourId) : findColour (mutedTextColourId).withAlpha (0.65f));
    // The lamp is a 4×4 dot at x 9 to 13, centred vertically. Worked example: at a height of 24, r
    // spans 0.5 to 23.5, its centre is 12, and the dot covers y 10 to 14.
    g.fillEllipse (9.0f, r.getY() + r.getHeight() / 2.0f - 2.0f, 4.0f, 4.0f);

    const auto local = button.getLocalBounds();
    g.setColour (on ? findColour (creamColourId) : findColour (textColourId));
    g.setFont (font (9.5f, true));
    // The label starts at x 21, 8 pixels past the dot, and stops 3 pixels short of the right edge.
    // jmax keeps the width non-negative on very narrow switches.
    g.drawText (button.getButtonText(), local.getX() + 21, local.getY(), juce::jmax (local.getWidth() - 24, 0),
                local.getHeight(), juce::Justification::centredLeft, true);
}

juce::Font ConsoleLookAndFeel::getPopupMenuFont() { return font (14.0f, false); }

// The button-area arguments are ignored. The chevron always sits at a fixed distance from the
// right edge.
void ConsoleLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                       juce::ComboBox& box)
{
    // The same half-pixel inset as outlineBounds, taken from the given size rather than from the
    // component.
    const juce::Rectangle<float> r { 0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f };

    g.setColour (isButtonDown ? findColour (backgroundColourId) : findColour (surfaceColourId));
    g.fillRoundedRectangle (r, cornerSize);
    g.setColour (box.hasKeyboardFocus (true) ? findColour (accentColourId) : findColour (outlineColourId));
    g.drawRoundedRectangle (r, cornerSize, 1.0f);

    // Worked example: at a width of 120, ax is 104 and the chevron runs through (101, my−1.5),
    // (104, my+1.5) and (107, my−1.5). That is a 6×3 V pointing down.
    const float ax = (float) width - 16.0f, my = (float) height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (ax - 3.0f, my - 1.5f);
    chevron.lineTo (ax, my + 1.5f);
    chevron.lineTo (ax + 3.0f, my - 1.5f);
    g.setColour (findColour (textColourId));
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font ConsoleLookAndFeel::getComboBoxFont (juce::ComboBox&) { return font (12.0f, true); }

void ConsoleLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text runs from x 10 to width−21. This leaves room on the right for the chevron, which
    // spans width−19 to width−13, and keeps the text 1 pixel inside the outline top and bottom.
    label.setBounds (10, 1, box.getWidth() - 31, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, findColour (textColourId));
}

void ConsoleLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    // A 5-pixel margin on each side; jmax avoids negative sizes.
    const float bw = (float) juce::jmax (width - 10, 0), bh = (float) juce::jmax (height - 10, 0);
    const float cx = (float) x + 5.0f + bw / 2.0f, cy = (float) y + 5.0f + bh / 2.0f;
    // Worked example: at x = y = 0, width 60 and height 70 give bw 50, bh 60, centre (30, 35) and
    // a radius of 25 from the shorter side.
    const float r = juce::jmin (bw, bh) / 2.0f;
    // position runs from 0 to 1 across the framework's angles. Worked example: start −2.4, end 2.4
    // and position 0.25 give −1.2.
    const float angle = startAngle + position * (endAngle - startAngle);

    g.setColour (findColour (outlineColourId));
    strokeArc (g, cx, cy, r, startAngle, endAngle);
    g.setColour (findColour (accentColourId));
    // The full track is drawn in the outline colour, then the part up to the current value is
    // drawn over it in the accent colour.
    strokeArc (g, cx, cy, r, startAngle, angle);

    // The knob body sits 5 pixels inside the arc; r = 25 gives k = 20.
    const float k = r - 5.0f;
    g.setColour (findColour (darkColourId).withAlpha (0.15f));
    // A faint disc shifted 2 pixels down serves as the body's shadow.
    g.fillEllipse (cx - k, cy - k + 2.0f, 2.0f * k, 2.0f * k);

    // A vertical gradient runs from cream at the top of the body to a fixed colour at the bottom.
    g.setGradientFill (juce::ColourGradient (findColour (creamColourId), cx, cy - k, juce::Colour (0xffded0b7), cx, cy + k, false));
    g.fillEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);

    // Passing false means only the slider itself counts for hover, not its text box.
    g.setColour (slider.isMouseOverOrDragging (false) ? findColour (accentColourId) : findColour (outlineColourId).darker (0.07f));
    g.drawEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k, 1.0f);

    juce::Path pointer;
    // The pointer is built around the origin, with "up" as negative y. With k = 20 it runs from y
    // −16 to about −5.6 and is 2.5 pixels wide.
    pointer.addRoundedRectangle (-1.25f, 4.0f - k, 2.5f, 0.52f * k, 1.0f);
    g.setColour (findColour (darkColourId));
    // Rotate first, then translate, so the pointer turns about the knob's centre and not about the
    // window origin.
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

juce::Label* ConsoleLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class's label is restyled. Its TextEditor colours are also set on it for the editor
    // shown while a value is typed.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (font (11.5f, false));
    label->setColour (juce::Label::textColourId, findColour (textColourId));
    label->setColour (juce::Label::textWhenEditingColourId, findColour (textColourId));
    label->setColour (juce::Label::backgroundColourId, palette::none);
    label->setColour (juce::Label::outlineColourId, palette::none);
    // The box is transparent at rest and shows an accent outline only while it is being edited.
    label->setColour (juce::Label::outlineWhenEditingColourId, findColour (accentColourId));
    label->setColour (juce::TextEditor::textColourId, findColour (textColourId));
    label->setColour (juce::TextEditor::backgroundColourId, findColour (surfaceColourId));
    label->setColour (juce::TextEditor::highlightColourId, findColour (brassColourId).withAlpha (0.5f));
    label->setColour (juce::TextEditor::highlightedTextColourId, findColour (textColourId));
    return label;
}

bool ConsoleLookAndFeel::hasRoundFocusRing (const juce::Component& component)
{
    // Chord buttons and rotary knobs get round rings. Every other widget, including a non-rotary
    // slider such as the tempo control, gets a rounded rectangle.
    if (dynamic_cast<const ChordButton*> (&component) != nullptr)
        return true;
    const auto* slider = dynamic_cast<const juce::Slider*> (&component);
    return slider != nullptr && slider->isRotary();
}

void ConsoleLookAndFeel::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, bool round)
{
    // Two rings, dark inside light, so the focus reads on the paper and on the lit accent alike.
    const auto outer = area.reduced (1.0f);
    // The outer 2-pixel stroke is inset by 1 so it stays inside the area. The inner 1-pixel stroke
    // sits just inside it.
    const auto inner = area.reduced (2.5f);
    g.setColour (palette::accent);
    // The radii grow with the ring's distance outside the widget, so the corners follow the
    // widget's own corner curve.
    round ? g.drawEllipse (outer, 2.0f) : g.drawRoundedRectangle (outer, cornerSize + 2.0f, 2.0f);
    g.setColour (palette::cream.withAlpha (0.9f));
    round ? g.drawEllipse (inner, 1.0f) : g.drawRoundedRectangle (inner, cornerSize + 0.5f, 1.0f);
}

// Whether the ring is round is decided once here, per component, and then held by the Ring.
std::unique_ptr<juce::FocusOutline> ConsoleLookAndFeel::createFocusOutlineForComponent (juce::Component& component)
{
    struct Ring : juce::FocusOutline::OutlineWindowProperties
    {
        explicit Ring (bool isRound) : round (isRound) {}

        juce::Rectangle<int> getOutlineBounds (juce::Component& focused) override
        {
            // Worked example: an 80×30 widget gets an 86×36 outline area, given in global
            // coordinates as the outline window needs.
            return focused.localAreaToGlobal (focused.getLocalBounds().expanded (focusRingGap));
        }

        void drawOutline (juce::Graphics& g, int width, int height) override
        {
            // The outline window hands over only its size, so the area starts at 0,0.
            drawFocusRing (g, { (float) width, (float) height }, round);
        }

        bool round;
    };
    return std::make_unique<juce::FocusOutline> (std::make_unique<Ring> (hasRoundFocusRing (component)));
}
} // namespace starlyre::ui
