// What learned pads, knobs and the strum-plate control do in the instrument.
#include "processor/PluginProcessor.h"

#include "processor/ControllerSlots.h"
#include "processor/HostNotification.h"
#include "processor/Parameters.h"

bool StarlyreProcessor::handleController (const juce::MidiMessage& message)
{
    bool keyboardHoldsNote = false;
    if (message.isNoteOff())
    {
        const int channel = juce::jlimit (1, 16, message.getChannel());
        keyboardHoldsNote = noteDownCount[(size_t) keyIndex (channel, message.getNoteNumber())] != 0;
    }

    using Kind = instruments::ControllerMap::MatchKind;
    const auto match = controllerMap.handleMidi (message, keyboardHoldsNote);

    switch (match.kind)
    {
        case Kind::pass:
            return false;

        case Kind::consumed:
            return true;

        case Kind::action:
            if (starlyre::controllerSlots::choosesChordType (match.index))
            {
                chordQuality = match.index;
                set ("quality", (float) chordQuality, false);
                seenQuality = chordQuality;
                activeQuality.store (chordQuality);
                if (chordSounding)
                    chordOn (chordRoot, chordQuality, chordVelocity);
            }
            else
            {
                sweep (match.index == starlyre::controllerSlots::strumUpAction);
            }
            return true;

        case Kind::knob:
            handleControllerKnob (match.index, match.value);
            return true;

        case Kind::strum:
            handleStrumControl (message, match.value);
            return true;
    }

    return true;
}

void StarlyreProcessor::handleControllerKnob (int knob, int rawValue)
{
    if (knob < 0 || knob >= (int) starlyre::parameters::macroIds.size())
        return;

    const int index = starlyre::parameters::indexOf (starlyre::parameters::macroIds[(size_t) knob]);
    auto* parameter = parameterPointers[(size_t) index];

    float out = 0.0f;
    if (! controllerMap.macroValue (knob, rawValue, parameter->getValue(), out))
        return;

    // Land on a value the parameter can hold, so the reference matches what the host stores.
    const float snapped = parameter->convertTo0to1 (parameter->convertFrom0to1 (out));
    if (snapped != parameter->getValue())
    {
        starlyre::writeNotifyingHost (*parameter, snapped, true);
        updateSound();
    }

    controllerMap.setMacroReference (knob, parameter->getValue());
}

void StarlyreProcessor::handleStrumControl (const juce::MidiMessage& message, int controlValue)
{
    // The control's travel split evenly among the strings.
    const int selected = juce::jlimit (0, starlyre::lastString, starlyre::stringCount * controlValue / 128);
    const int key = keyIndex (juce::jlimit (1, 16, message.getChannel()), message.getControllerNumber());

    if (key != strumControlSource)
    {
        strumControlSource = key;
        strumControlPosition = -1;
    }

    if (strumControlPosition == -1)
    {
        strum (selected, 0.8f);
    }
    else if (selected != strumControlPosition)
    {
        // Brushing across: every string between the last position and this one sounds, in order.
        const int direction = selected > strumControlPosition ? 1 : -1;
        for (int s = strumControlPosition + direction; s != selected + direction; s += direction)
            strum (s, 0.8f);
    }

    strumControlPosition = selected;
}

void StarlyreProcessor::syncLegacyControllers()
{
    const int on = isOn (starlyre::parameters::midiEnabled) ? 1 : 0;
    if (legacyApplied.load() == on)
        return;

    // While another change of the mapping is under way the table is not installed: the next
    // block tries again, so the mapping is that change's table, then this one, never a mix.
    if (controllerMap.applyLegacy (instruments::ControllerMap::legacyBindings (on == 1)))
        legacyApplied.store (on);
}
