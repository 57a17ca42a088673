// The window's 24 Hz poll of the processor: chord lamps, the strum plate's display, rhythm pulse,
// the tempo control's state and the preset shown. Each repaints only what it draws differently,
// so an idle window costs next to nothing.
#include "editor/EditorImpl.h"

#include "processor/PluginProcessor.h"

using namespace starlyre::ui;

namespace
{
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

    strumPlate.poll();
    pollRhythm();
    pollTempo();
    pollKeyboardMode();
    followKeyLayout();

    // A preset changed by the host or a state restore shows up here without a second load, and
    // so does the changed marker.
    showCurrentPreset();
}

void StarlyreEditor::Impl::pollRhythm()
{
    const auto shown = pulseLampColour();
    const int step = processor.activeStep.load();
    stepPulse = (step >= 0 && step != lastStep) ? pulseLit : stepPulse * pulseFadePerTick;
    lastStep = step;
    if (pulseLampColour() != shown)
        canvas.repaint (layout::pulseLamp.expanded (1));
}

void StarlyreEditor::Impl::pollTempo()
{
    const bool hostSync = syncSwitch.getToggleState();
    if (shownHostSync == hostSync)
        return;

    shownHostSync = hostSync;
    tempoSlider.setEnabled (! hostSync);
    tempoSlider.setAlpha (hostSync ? dimmedAlpha : 1.0f);
    canvas.repaint (layout::tempoCaption);
}
