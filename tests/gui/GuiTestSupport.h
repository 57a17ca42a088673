#pragma once

// Driving components without a display: the message thread by hand, made-up mouse events,
// and finding widgets by the names a player reads.
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The framework's own message pump step; the tests run the message thread by hand.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace gui_test
{
/** Runs every message already posted to the message thread (attachment updates, async callbacks). */
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** A mouse event at a point in the component's own coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, clicks, false };
}

// Mouse events delivered as the framework delivers them, through the component's public face.
inline void mouseDown (juce::Component& c, juce::Point<float> p) { c.mouseDown (mouseAt (c, p)); }
inline void mouseDrag (juce::Component& c, juce::Point<float> p) { c.mouseDrag (mouseAt (c, p)); }
inline void mouseUp (juce::Component& c, juce::Point<float> p) { c.mouseUp (mouseAt (c, p)); }

/** A click: down, then up, in the middle of the component. */
inline void click (juce::Component& button)
{
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    mouseDown (button, centre);
    mouseUp (button, centre);
}

/** The first component below root of type T whose name, or button text, is the given text. */
template <typename T>
T* find (juce::Component& root, const juce::String& nameOrText)
{
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<T*> (child))
        {
            const auto* button = dynamic_cast<juce::Button*> (child);
            if (child->getName() == nameOrText || (button != nullptr && button->getButtonText() == nameOrText))
                return match;
        }
        if (auto* deeper = find<T> (*child, nameOrText))
            return deeper;
    }
    return nullptr;
}

/** The text a slider's value box shows. */
inline juce::Label* valueBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}
} // namespace gui_test
