#pragma once

// An editor open on a prepared processor, and mouse events made up as the window system would send them.
#include "../processor/ProcessorHarness.h"
#include "editor/EditorImpl.h"

#include <gtest/gtest.h>

namespace juce
{
// The framework's own message pump step; the tests run the message thread by hand.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editor_test
{
using Event = StarlyreProcessor::UiEvent;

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

/** A click: down, then up, in the middle of the button. */
inline void click (juce::Component& button)
{
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    mouseDown (button, centre);
    mouseUp (button, centre);
}

/** The text a slider's value box shows. */
inline juce::Label* valueBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

inline float parameter (StarlyreProcessor& processor, const char* id) { return processor.value (id); }

/** A prepared processor with its editor open, as a host shows it. */
class EditorFixture : public ::testing::Test
{
protected:
    StarlyreEditor::Impl& ui() { return editor->getImpl(); }
    StarlyreProcessor& processor() { return harness.processor; }
    std::vector<Event> queued() const { return ProcessorProbe::queuedEvents (harness.processor); }

    /** One poll of the editor, as its timer would run it. */
    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback();
    }

    Harness harness;
    std::unique_ptr<StarlyreEditor> editor = std::make_unique<StarlyreEditor> (harness.processor);
};
} // namespace editor_test
