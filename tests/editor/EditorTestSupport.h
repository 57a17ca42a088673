#pragma once

// An editor open on a prepared processor, driven as a player would.
#include "../processor/ProcessorHarness.h"
#include "../gui/GuiTestSupport.h"
#include "FrameworkAssertions.h"
#include "editor/EditorImpl.h"

#include <gtest/gtest.h>

namespace editor_test
{
using namespace gui_test;
using Event = StarlyreProcessor::UiEvent;

inline float parameter (StarlyreProcessor& processor, const char* id) { return processor.value (id); }

/** A knob's slider, its one child. */
inline juce::Slider& sliderOf (starlyre::ui::MacroKnob& knob) { return *dynamic_cast<juce::Slider*> (knob.getChildComponent (0)); }

/** Opens the controller setup as a click on the MIDI button does. The call-out box takes the
    keyboard focus as it opens; the framework asserts on that here, where no screen shows the
    window, which is expected. */
inline void openControllerSetup (StarlyreEditor& editor)
{
    const starlyre::test::ExpectedFrameworkAssertions offScreen;
    click (editor.getImpl().midiButton);
}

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
    // The window lists the person's own presets: here a folder that does not exist, so no
    // preset saved on this machine changes what the tests see.
    bool presetsIsolated = (harness.processor.presetStore = starlyre::presets::PresetStore (
                                juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("starlyre-no-presets", "")),
                            true);
    std::unique_ptr<StarlyreEditor> editor = std::make_unique<StarlyreEditor> (harness.processor);
};
} // namespace editor_test
