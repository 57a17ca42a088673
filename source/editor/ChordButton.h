#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class StarlyreProcessor;

namespace starlyre::ui
{
/** The three chord types that have a row of buttons: major, minor, seventh. */
constexpr int chordButtonTypes = 3;

/** A round chord button that behaves like a key: a press when the mouse goes down on it,
    a release when it comes up or leaves while down. Lit while its chord is the chosen one. */
class ChordButton : public juce::Button
{
public:
    ChordButton (StarlyreProcessor& processor, int root, int chordType, const char* label);
    ~ChordButton() override;

    /** True while this button's root and type are the chord parameters. */
    bool isCurrent() const noexcept;
    /** True while the button is painted lit, which is also what it tells a screen reader: pressed
        (mouse, key or toggle) or the current chord. */
    bool isLit() const noexcept;

    /** A computer key held on this button: pressed and released exactly as the mouse does. */
    void setKeyHeld (bool down);
    /** The accessibility toggle: holds the chord down as a held key does, or lets it go. */
    void setToggleHeld (bool down);
    bool isToggleHeld() const noexcept { return toggleHeld; }
    /** Called when the toggle holds this button down, so the window can let go of any other. */
    std::function<void()> onToggleHeld;

    /** The play key shown on the button while playing from the keyboard; empty hides it. */
    void setKeyHint (const juce::String& key);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void sendPressState();

    StarlyreProcessor& processor;
    int root;
    int chordType;
    juce::String label;
    juce::String keyHint;
    bool held = false;
    bool keyHeld = false;
    bool toggleHeld = false;
    bool releasingMouse = false;
};
} // namespace starlyre::ui
