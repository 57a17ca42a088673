#pragma once

// Which areas a component asks to have repainted, as a window's peer would receive them, and a
// frame kept up to date from those areas alone, as a window's back buffer is.
#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace gui_test
{
/** A visible parent for the component under test that records every area repainted inside it
    (in the child's coordinates: the child sits at the origin) instead of passing it on. */
class RepaintRecorder : public juce::Component
{
public:
    explicit RepaintRecorder (juce::Component& watched) : child (watched)
    {
        addAndMakeVisible (child);
        setBounds (child.getBounds().withZeroOrigin());
        setCachedComponentImage (new Recorder (*this));
        setVisible (true);
    }

    ~RepaintRecorder() override
    {
        setCachedComponentImage (nullptr);
        removeChildComponent (&child);
    }

    /** The areas asked for since the last call. */
    juce::RectangleList<int> takeAreas() { return std::exchange (areas, {}); }

    /** Paints the child into the frame, only where it asked to be repainted, as a peer does. */
    void paintInto (juce::Image& frame, const juce::RectangleList<int>& dirty)
    {
        if (dirty.isEmpty())
            return;
        juce::Graphics g (frame);
        g.reduceClipRegion (dirty);
        child.paintEntireComponent (g, true);
    }

    /** A whole new frame of the child, as when a window is first shown. */
    juce::Image fullFrame()
    {
        juce::Image frame (juce::Image::RGB, child.getWidth(), child.getHeight(), true);
        paintInto (frame, juce::RectangleList<int> (child.getLocalBounds()));
        return frame;
    }

private:
    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (RepaintRecorder& o) : owner (o) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            owner.areas.add (area.getIntersection (owner.getLocalBounds()));
            return false; // no further: there is no window behind this
        }
        void releaseResources() override {}

        RepaintRecorder& owner;
    };

    juce::Component& child;
    juce::RectangleList<int> areas;
};
} // namespace gui_test
