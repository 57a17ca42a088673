// The window's 24 Hz poll of the processor: chord lamps, level meter, string flash, rhythm
// pulse, the tempo control's state and the preset shown.
#include "editor/EditorImpl.h"

#include "processor/PluginProcessor.h"

#include <cmath>

using namespace starlyre::ui;

namespace
{
// The level meter reads -54 dB and below as empty and 0 dB as full.
constexpr float meterFloorDb = -54.0f;
constexpr float meterFallPerTick = 0.91f;
constexpr float flashFadePerTick = 0.86f;
constexpr float pulseLit = 0.78f;
constexpr float pulseFadePerTick = 0.78f;
constexpr float dimmedAlpha = 0.38f;
} // namespace

void StarlyreEditor::Impl::update()
{
    // The lamps follow the chord parameters; hover and press repaint a button by themselves.
    const std::pair chord { processor.value ("root"), processor.value ("quality") };
    if (chord != shownChord)
    {
        shownChord = chord;
        for (auto& button : chordButtons)
            button->repaint();
    }

    pollMeter();
    pollString();
    pollRhythm();

    const bool hostSync = syncSwitch.getToggleState();
    tempoSlider.setEnabled (! hostSync);
    tempoSlider.setAlpha (hostSync ? dimmedAlpha : 1.0f);
    canvas.repaint (layout::rhythmCard);

    // A preset changed by the host or a state restore shows up here without a second load.
    if (presetBox.getSelectedItemIndex() != processor.getCurrentProgram())
        showCurrentPreset();
}

void StarlyreEditor::Impl::pollMeter()
{
    const float peak = processor.outputPeak.load();
    const float db = 20.0f * std::log10 (juce::jmax (peak, 0.0001f));
    const float level = juce::jlimit (0.0f, 1.0f, (db - meterFloorDb) / -meterFloorDb);
    strumPlate.meterLevel = juce::jmax (level, strumPlate.meterLevel * meterFallPerTick);
}

void StarlyreEditor::Impl::pollString()
{
    // Only a change of the reported string restarts the flash; mouse plucks restart it themselves.
    const int string = processor.activeString.load();
    if (string != strumPlate.seenString)
    {
        if (string >= 0 && string < StringGeometry::stringCount)
        {
            strumPlate.highlightString = string;
            strumPlate.flash = 1.0f;
        }
        strumPlate.seenString = string;
    }
    strumPlate.flash *= flashFadePerTick;
    strumPlate.repaint();
}

void StarlyreEditor::Impl::pollRhythm()
{
    const int step = processor.activeStep.load();
    stepPulse = (step >= 0 && step != lastStep) ? pulseLit : stepPulse * pulseFadePerTick;
    lastStep = step;
}
