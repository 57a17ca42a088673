// MIDI keys choose chords per channel, with the sustain pedal and channel-mode messages.
#include "processor/PluginProcessor.h"

#include "engine/Chords.h"

#include <algorithm>

namespace
{
// Note off (0x80), note on (0x90) and control change (0xb0) are the kinds whose two data bytes are
// read straight from the raw message below, so only they need the length and data-byte check.
bool isNoteOrController (int status) noexcept
{
    const int kind = status & 0xf0;
    return kind == 0x80 || kind == 0x90 || kind == 0xb0;
}
} // namespace

void StarlyreProcessor::midi (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size < 1)
        return;

    const auto* bytes = message.getRawData();
    const int status = bytes[0];
    // A short note or controller message, or one with a data byte of 0x80 or more, is dropped
    // before bytes[1] can index the key arrays; for example, a truncated two-byte note-on never
    // reaches keyIndex.
    if (isNoteOrController (status) && (size < 3 || bytes[1] >= 0x80 || bytes[2] >= 0x80))
        return;

    // Messages without a channel report 0 and are treated as channel 1.
    const int channel = juce::jlimit (1, 16, message.getChannel() > 0 ? message.getChannel() : 1);

    // Learned bindings come first: a message the controller map claims never reaches the keyboard
    // chord logic.
    if (handleController (message))
        return;

    if (message.isNoteOn())
    {
        const int key = bytes[1];
        const auto index = (size_t) keyIndex (channel, key);
        // Repeated note-ons of one key stack up, and each note-off releases one; the count stops
        // at 65535 instead of wrapping to zero.
        if (noteDownCount[index] < 65535)
            ++noteDownCount[index];

        // Resetting to 1 keeps every held key's stamp nonzero, so ownerKeyIsUp still sees those
        // keys as down.
        if (pressCounter > 1000000000)
        {
            // Keep the press order of held keys bounded: they tie below every new press.
            for (auto& stamp : noteStamp)
                if (stamp > 0)
                    stamp = 1;
            pressCounter = 1;
        }

        noteStamp[index] = ++pressCounter;
        noteVelocity[index] = message.getFloatVelocity();
        heldNote = key;
        heldChannel = channel;
        chordOn (key % starlyre::rootCount, integerValue (starlyre::parameters::quality), message.getFloatVelocity());
        return;
    }

    if (message.isNoteOff())
    {
        const int key = bytes[1];
        const auto index = (size_t) keyIndex (channel, key);
        // Only the last release clears the key; for example, two note-ons and then one note-off
        // leave the count at 1 and the chord sounding.
        if (noteDownCount[index] >= 2)
        {
            --noteDownCount[index];
            return;
        }

        noteDownCount[index] = 0;
        noteStamp[index] = 0;

        // Only the key that started the current chord, on its own channel, lets the chord go, and
        // hold or that channel's pedal keep it.
        if (key != heldNote || channel != heldChannel)
            return;
        if (isOn (starlyre::parameters::hold) || sustainDown[(size_t) (channel - 1)])
            return;

        resumeHeld();
        return;
    }

    if (! message.isController())
        return;

    const int controller = bytes[1];
    const int controllerValue = bytes[2];
    // True once the chord's own key has been released, because its stamp is zeroed at note-off. A
    // pedal release therefore leaves a chord whose key is still down.
    const auto ownerKeyIsUp = [this]
    { return heldNote >= 0 && noteStamp[(size_t) keyIndex (heldChannel, heldNote)] == 0; };

    switch (controller)
    {
        case 64:
            // Values 64 to 127 count as pedal down.
            sustainDown[(size_t) (channel - 1)] = controllerValue > 63;
            if (controllerValue > 63)
                return;
            if (channel == heldChannel && ! isOn (starlyre::parameters::hold) && ownerKeyIsUp())
                resumeHeld();
            return;

        // All Sound Off and All Notes Off forget the channel's keys, pedal and controller inputs.
        // Only on the chord's channel do they go further, and only 120 also silences the sound.
        case 120:
        case 123:
        {
            const auto first = (size_t) keyIndex (channel, 0);
            std::fill_n (noteStamp.begin() + (std::ptrdiff_t) first, 128, 0);
            std::fill_n (noteDownCount.begin() + (std::ptrdiff_t) first, 128, (std::uint16_t) 0);
            sustainDown[(size_t) (channel - 1)] = false;
            controllerMap.clearChannelInputs (channel);
            if (channel != heldChannel)
                return;
            if (controller == 120)
                allSoundOff();
            resumeHeld();
            return;
        }

        // Reset All Controllers lifts the pedal and forgets the strum plate's position, so its
        // next touch plucks one string instead of brushing.
        case 121:
            sustainDown[(size_t) (channel - 1)] = false;
            strumControlPosition = -1;
            if (channel == heldChannel && ! isOn (starlyre::parameters::hold) && ownerKeyIsUp())
                resumeHeld();
            return;

        default:
            return;
    }
}
