// Chord buttons: presses and releases to the processor, lit by the chord parameters.
#include "editor/ChordButton.h"

#include "editor/Palette.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

namespace starlyre::ui
{
namespace
{
// As the window's chord type menu words it, within a sentence.
juce::String typeWord (int chordType)
{
    return juce::String (starlyre::parameters::chordTypeTexts[chordType].menu).toLowerCase();
}

int rawInteger (StarlyreProcessor& processor, const char* id)
{
    return juce::roundToInt (processor.parameters.getRawParameterValue (id)->load());
}
} // namespace

ChordButton::ChordButton (StarlyreProcessor& p, int rootIndex, int type, const char* labelText)
    : juce::Button (juce::String (labelText) + " " + typeWord (type)), processor (p), root (rootIndex), chordType (type),
      label (labelText)
{
    setTooltip (getName() + ". Hold keeps the chord after release; Auto Strum adds a sweep when selected.");
    onStateChange = [this] { sendPressState(); };
}

ChordButton::~ChordButton()
{
    // Closing the window during a press must not leave the chord held.
    if (held)
        processor.requestChord (root, chordType, false);
}

void ChordButton::mouseUp (const juce::MouseEvent& e)
{
    // A click released before the button was ever painted down makes the framework flash it
    // down again for the eye; that flash must not play the chord a second time.
    const juce::ScopedValueSetter<bool> releasing (releasingMouse, true);
    juce::Button::mouseUp (e);
}

void ChordButton::setKeyHeld (bool down)
{
    if (down == keyHeld)
        return;
    keyHeld = down;
    sendPressState();
    repaint();
}

void ChordButton::setToggleHeld (bool down)
{
    if (down == toggleHeld)
        return;
    toggleHeld = down;
    if (down && onToggleHeld)
        onToggleHeld();
    sendPressState();
    repaint();
}

void ChordButton::setKeyHint (const juce::String& key)
{
    if (key == keyHint)
        return;
    keyHint = key;
    repaint();
}

void ChordButton::sendPressState()
{
    // A held key or toggle keeps the chord pressed whatever the mouse does over the button meanwhile.
    const bool pressed = keyHeld || toggleHeld || (getState() == juce::Button::buttonDown && ! releasingMouse);
    if (pressed == held)
        return;

    held = pressed;
    processor.requestChord (root, chordType, pressed);
}

bool ChordButton::isCurrent() const noexcept
{
    return root == rawInteger (processor, "root") && chordType == rawInteger (processor, "quality");
}

bool ChordButton::isLit() const noexcept { return isDown() || keyHeld || toggleHeld || isCurrent(); }

std::unique_ptr<juce::AccessibilityHandler> ChordButton::createAccessibilityHandler()
{
    // A toggle a screen reader announces as "G major, checked" exactly while it is painted lit.
    // Press clicks it as the mouse does; toggle holds it down (or lets it go) like a held key.
    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (ChordButton& b)
            : juce::AccessibilityHandler (b, juce::AccessibilityRole::toggleButton,
                                          juce::AccessibilityActions()
                                              .addAction (juce::AccessibilityActionType::press, [&b] { b.triggerClick(); })
                                              .addAction (juce::AccessibilityActionType::toggle,
                                                          [&b] { b.setToggleHeld (! b.toggleHeld); })),
              button (b)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
            return button.isLit() ? state.withChecked() : state;
        }

        juce::String getTitle() const override { return button.getName(); }
        juce::String getHelp() const override { return button.getTooltip(); }

        ChordButton& button;
    };
    return std::make_unique<Handler> (*this);
}

void ChordButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool current = isCurrent();
    const bool lit = isLit();
    const auto e = getLocalBounds().toFloat().reduced (2.0f); // never below zero size

    g.setColour (palette::dark.withAlpha (0.13f));
    g.fillEllipse (e.translated (0.0f, 2.2f));

    const auto top = lit ? palette::accent.brighter (0.1f) : palette::cream;
    const auto bottom = lit ? palette::accent : highlighted ? palette::background : palette::surface.darker (0.035f);
    g.setGradientFill (juce::ColourGradient (top, e.getCentreX(), e.getY(), bottom, e.getCentreX(), e.getBottom(), false));
    g.fillEllipse (e);

    g.setColour (current ? palette::accent.darker (0.15f) : palette::outline.darker (0.08f));
    g.drawEllipse (e, hasKeyboardFocus (false) ? 2.0f : 1.0f);

    g.setColour (lit ? palette::cream : palette::text);
    g.setFont (font (14.0f, true));
    if (keyHint.isEmpty())
    {
        g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // The play key sits under the root's name, which moves up to make room for it.
    auto area = getLocalBounds();
    g.drawText (label, area.withTrimmedBottom (10), juce::Justification::centred, true);
    g.setColour (lit ? palette::cream.withAlpha (0.8f) : palette::mutedText);
    g.setFont (font (9.0f, true));
    g.drawText (keyHint, area.removeFromBottom (getHeight() / 2).withTrimmedBottom (6), juce::Justification::centredBottom,
                false);
}
} // namespace starlyre::ui
