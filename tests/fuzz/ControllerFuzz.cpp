// The audio thread's half of the controller map under any stream of messages, knob values and
// parameter positions, with learns begun, cancelled and moved in between, and the mapping
// edited underneath: every answer stays in range and the mapping stays consistent.
#include "../instruments/ControllerMapProbe.h"
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include <array>
#include <cmath>

namespace starlyre::fuzz
{
namespace
{
using Map = instruments::ControllerMap;

// Pass and consumed results must carry index 0 and value 0. Action and knob results must name a
// slot below their own count and carry a value from 0 to 127. A strum result must carry index 0
// and a value from 0 to 127.
void checkMatch (const Map::Match& match)
{
    switch (match.kind)
    {
        case Map::MatchKind::pass:
        case Map::MatchKind::consumed:
            check (match.index == 0 && match.value == 0, "a message without effect carries no slot or value");
            break;
        case Map::MatchKind::action:
            check (match.index >= 0 && match.index < Map::actionSlotCount, "an action names an action slot");
            check (match.value >= 0 && match.value < 128, "an action carries a data byte");
            break;
        case Map::MatchKind::knob:
            check (match.index >= 0 && match.index < Map::knobCount, "a knob names a knob");
            check (match.value >= 0 && match.value < 128, "a knob carries a data byte");
            break;
        case Map::MatchKind::strum:
            check (match.index == 0 && match.value >= 0 && match.value < 128, "the strum control carries a data byte");
            break;
    }
}

Map::Binding anyBinding (ByteReader& in)
{
    // Each field is drawn from a range that reaches -1, and for the third field 128, so setBinding
    // gets values outside an index or data byte as well as ordinary ones.
    return { in.number (-1, 3), in.number (0, 17), in.number (-1, 128), in.number (-1, 4), in.flag() };
}

void sendMessage (Map& map, ByteReader& in)
{
    std::array<std::uint8_t, 4> bytes {};
    // The message is 1 to 4 bytes long; bytes past the length stay zero.
    const int length = in.number (1, (int) bytes.size());
    for (int i = 0; i < length; ++i)
        bytes[(size_t) i] = in.byte();

    // The processor hands the map only messages whose length fits their status byte.
    const bool system = bytes[0] >= 0xf0;
    // Data bytes below 0x80 cannot start a message. A channel message must have the length its
    // status byte implies: 0x90 with length 2 is dropped, with length 3 it is sent. System
    // messages from 0xf0 up pass at any length.
    if (bytes[0] < 0x80 || (! system && length != juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0])))
        return;

    checkMatch (map.handleMidi (juce::MidiMessage (bytes.data(), length), in.flag()));
}

void turnKnob (Map& map, ByteReader& in, std::array<float, Map::knobCount>& positions)
{
    // The knob is drawn from -1 to knobCount, so both ends fall outside the real knobs.
    const int knob = in.number (-1, Map::knobCount);
    // The raw value is either a data byte or any 32-bit pattern, so macroValue also sees values
    // far beyond 127.
    const int raw = in.flag() ? in.number (0, 127) : (int) in.bits (4);
    // The flag is read only for a real knob, so the positions index below stays in bounds.
    const bool ownPosition = knob >= 0 && knob < Map::knobCount && in.flag();
    // Without a stored position, normalised may give NaN, an infinity or a huge value.
    const float current = ownPosition ? positions[(size_t) knob] : in.normalised();
    // Out starts at -1, so a true return that never writes out fails the range check.
    float out = -1.0f;

    if (! map.macroValue (knob, raw, current, out))
        return;

    check (knob >= 0 && knob < Map::knobCount, "only a real knob produces a value");
    check (std::isfinite (out) && out >= 0.0f && out <= 1.0f, "a knob's value is normalised");

    // The processor reports where the parameter now stands, as the knob dispatch does.
    positions[(size_t) knob] = out;
    // Storing the result in positions lets a later turn use it as the current value, matching the
    // reference the map now holds.
    map.setMacroReference (knob, out);
}

void editMapping (Map& map, ByteReader& in)
{
    // Cases 0 to 7 each take one edit; the ninth residue chooses between the two input resets.
    switch (in.byte() % 9)
    {
        // Slots run from -1 to 17, so out-of-range learns and edits are included.
        case 0: map.beginLearn (in.number (-1, 17)); break;
        case 1: map.cancelLearn(); break;
        case 2: (void) map.setBinding (in.number (-1, 17), anyBinding (in)); break;
        case 3: map.clearBinding (in.number (-1, 17)); break;
        case 4: map.selectAkai(); break;
        case 5: map.selectGeneric(); break;
        case 6: map.applyLegacy (Map::legacyBindings (in.flag())); break;
        case 7: map.clearChannelInputs (in.number (-1, 17)); break;
        default:
            if (in.flag())
                map.releaseHeldInputs();
            else
                map.clearInputState();
            break;
    }
}
} // namespace

int controllerInput (const std::uint8_t* data, std::size_t size)
{
    ByteReader in (data, size);
    // The first input byte decides the constructor's flag before any operation is read.
    Map map ("Starlyre", in.flag(), juce::File());
    std::array<float, Map::knobCount> positions {};
    positions.fill (0.5f);

    while (! in.empty())
    {
        // Of eight residues, three send messages, two turn knobs, one refreshes the snapshot and
        // two edit the mapping.
        switch (in.byte() % 8)
        {
            case 0: case 1: case 2: sendMessage (map, in); break;
            case 3: case 4: turnKnob (map, in, positions); break;
            case 5: map.refreshSnapshot(); break;
            default: editMapping (map, in); break;
        }
    }

    // The mapping is checked as it stands, before any refresh.
    checkMapConsistent (map);
    // After a final refresh with no further edits, the audio side's copy of every slot must equal
    // the mapping's binding.
    map.refreshSnapshot();
    for (int slot = 0; slot < Map::slotCount; ++slot)
        check (instruments::ControllerMapProbe::snapshotBinding (map, slot) == map.binding (slot), "a quiet refresh brings the audio side up to date");
    return 0;
}
} // namespace starlyre::fuzz
