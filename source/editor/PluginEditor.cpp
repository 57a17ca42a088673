// The editor shell: size rules, uniform scaling of the design canvas and the poll timer.
#include "editor/PluginEditor.h"

#include "editor/EditorImpl.h"
#include "editor/Palette.h"
#include "processor/PluginProcessor.h"

using namespace starlyre::ui;

StarlyreEditor::StarlyreEditor (StarlyreProcessor& instrument)
    : juce::AudioProcessorEditor (instrument), impl (std::make_unique<Impl> (*this, instrument))
{
    setOpaque (true);
    setResizable (true, true);
    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio (layout::aspectRatio);
    setResizeLimits (layout::minimumWidth, layout::minimumHeight, layout::maximumWidth, layout::maximumHeight);
    setSize (layout::designWidth, layout::designHeight);
    startTimerHz (layout::pollHz);
}

StarlyreEditor::~StarlyreEditor()
{
    stopTimer();
    impl.reset();
}

void StarlyreEditor::paint (juce::Graphics& g) { g.fillAll (palette::background); }

void StarlyreEditor::resized()
{
    if (impl == nullptr)
        return;

    // The layout never reflows: the whole canvas scales by the smaller ratio, anchored top-left.
    const float scale = juce::jmin ((float) getWidth() / (float) layout::designWidth,
                                    (float) getHeight() / (float) layout::designHeight);
    impl->canvas.setTransform (juce::AffineTransform::scale (scale));
    impl->canvas.setTopLeftPosition (0, 0);
}

void StarlyreEditor::timerCallback()
{
    if (impl != nullptr)
        impl->update();
}

// Keys reach the window here after the focused widget has passed them on; what the window does
// not take goes back to the host. The widgets are built before impl is set and go after it is
// cleared, and a widget going can move the focus: every callback checks for them.
bool StarlyreEditor::keyPressed (const juce::KeyPress& key) { return impl != nullptr && impl->keyPressed (key); }
bool StarlyreEditor::keyStateChanged (bool) { return impl != nullptr && impl->keyStateChanged(); }

void StarlyreEditor::focusLost (juce::Component::FocusChangeType)
{
    if (impl != nullptr)
        impl->focusChanged();
}

void StarlyreEditor::focusOfChildComponentChanged (juce::Component::FocusChangeType)
{
    if (impl != nullptr)
        impl->focusChanged();
}

// Defined beside the editor so that the processor never needs to know the window's classes.
juce::AudioProcessorEditor* StarlyreProcessor::createEditor() { return new StarlyreEditor (*this); }
