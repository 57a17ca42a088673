/*
 * Holds checks the fuzz targets share. rendersSoundly plays one block without MIDI and scans both
 * channels for a bad sample, and playChord plays one note-on so the processor has something
 * sounding. checkSettled checks every parameter against its range and the current program against
 * the program count, then hands the controller map to checkMapConsistent. That function tests each
 * slot on its own and against every lower slot.
 */
#include "FuzzSupport.h"

#include "FuzzTargets.h"
#include "engine/DspMath.h"
#include "processor/Parameters.h"

#include <cmath>

namespace starlyre::fuzz
{
bool rendersSoundly (StarlyreProcessor& processor, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    juce::MidiBuffer none;
    processor.processBlock (buffer, none);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples; ++i)
            if (const float x = buffer.getSample (channel, i); ! std::isfinite (x) || std::abs (x) > dsp::softClipCeiling)
                return false;

    return true;
}

void playChord (StarlyreProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Note 62 is sent on channel 1 at velocity 0.8, stamped at sample 0 of a 64-sample block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, 0.8f), 0);
    processor.processBlock (buffer, midi);
}

void checkSettled (StarlyreProcessor& processor)
{
    for (const auto* id : parameters::ids)
    {
        const auto* parameter = processor.parameters.getParameter (id);
        const float value = processor.value (id);
        const auto& range = parameter->getNormalisableRange();
        // The parameter id serves as the failure message, so a failed check names the parameter.
        check (std::isfinite (value) && value >= range.start && value <= range.end, id);
    }

    const int program = processor.getCurrentProgram();
    check (program >= 0 && program < processor.getNumPrograms(), "the program is one of the presets");
    checkMapConsistent (processor.controllerMap);
}

void checkMapConsistent (const instruments::ControllerMap& map)
{
    using Map = instruments::ControllerMap;

    for (int slot = 0; slot < Map::slotCount; ++slot)
    {
        const auto binding = map.binding (slot);
        check (Map::followsFieldRules (slot, binding), "every binding follows the field rules");
        // A slot the map does not offer must not use any source.
        check (map.isMapSlot (slot) || ! binding.usesSource(), "a slot the map lacks stays unassigned");

        // Each slot is compared only with lower slots, so every pair is checked once: with n
        // slots, that is n(n-1)/2 comparisons.
        for (int other = 0; other < slot; ++other)
            check (! map.binding (other).sameSource (binding), "no source is bound to two slots");
    }
}
} // namespace starlyre::fuzz
