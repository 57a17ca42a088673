// The audio-thread half of the controller map: snapshot, press tables, learn capture,
// matching and knob decoding. Nothing here allocates, locks or waits.

#include "instruments/ControllerMap.h"

#include <cmath>

namespace instruments
{
namespace
{
constexpr auto acquire = std::memory_order_acquire;
constexpr auto release = std::memory_order_release;
constexpr auto acqRel = std::memory_order_acq_rel;

// Kind codes stored in Binding::kind: 1 matches note messages and 2 controller messages;
// followsFieldRules accepts 0 to 2.
constexpr int noteKind = 1;
constexpr int controllerKind = 2;
// Mode 0 reads the controller value as an absolute position; macroValue decodes modes 1 to 3 as
// relative steps.
constexpr int modeAbsolute = 0;
// One controller step as a fraction of the 0..1 range, used both as the pickup tolerance and as
// the increment per relative step.
constexpr float stepSize = 1.0f / 127.0f;

// Compares only the source fields of a packed word; mode and pickup are ignored.
bool wordHasSource (uint32_t word, int kind, int channel, int number) noexcept
{
    const auto b = ControllerMap::Binding::unpack (word);
    return b.kind == kind && b.channel == channel && b.number == number;
}
} // namespace

//==============================================================================
bool ControllerMap::readPublished (std::array<uint32_t, slotCount>& words, int32_t ownSections,
                                  int32_t& version) const noexcept
{
    // ownSections is the number of write sections the caller itself holds, 0 on the audio thread
    // and 1 inside capture, so any other writer in progress makes the read fail at once.
    if (activeWriters.load (acquire) != ownSections)
        return false;

    version = writeCount.load (acquire);

    for (size_t slot = 0; slot < words.size(); ++slot)
        words[slot] = published[slot].load (acquire);

    // Re-checking both counters after the copy rejects a copy that a writer entered or finished
    // during the loop, since each write section bumps writeCount when it first stores and again
    // when it closes.
    return activeWriters.load (acquire) == ownSections && writeCount.load (acquire) == version;
}

void ControllerMap::refreshSnapshot() noexcept
{
    std::array<uint32_t, slotCount> words;
    int32_t version = 0;

    // On a failed read the previous snapshot stays in use and the next call tries again.
    if (! readPublished (words, 0, version))
        return;

    snapshot = words;

    // A changed version means some write section finished since the last refresh, so knob states
    // built on the old words are dropped.
    if (version != seenVersion)
    {
        clearMacroStates();
        seenVersion = version;
    }
}

void ControllerMap::clearMacroStates() noexcept
{
    macroStates.fill (MacroState {});
}

void ControllerMap::clearInputState() noexcept
{
    // Forgets every press the map has taken, so later note-offs and controller releases for them
    // are no longer swallowed.
    clearMacroStates();
    noteCount.fill (0);
    noteLatched.fill (false);
    ccPressed.fill (false);
    ccLatched.fill (false);
}

void ControllerMap::releaseHeldInputs() noexcept
{
    // Unlike clearInputState, noteCount and ccLatched survive, so the note-offs and controller
    // releases for presses already taken are still consumed when they arrive.
    clearMacroStates();
    noteLatched.fill (false);
    ccPressed.fill (false);
}

void ControllerMap::clearChannelInputs (int channel) noexcept
{
    // Channels are 1-based, as in handleMidi, and each owns 128 consecutive entries; e.g. channel
    // 3 covers entries 256 to 383.
    if (channel < 1 || channel > 16)
        return;

    const auto first = (size_t) (channel - 1) * 128;

    for (size_t entry = first; entry < first + 128; ++entry)
    {
        noteCount[entry] = 0;
        noteLatched[entry] = false;
        ccPressed[entry] = false;
        ccLatched[entry] = false;
    }
}

void ControllerMap::raiseNoteCount (uint16_t& count) noexcept
{
    // Saturates at the uint16_t maximum instead of wrapping to zero.
    if (count < 65535)
        ++count;
}

//==============================================================================
ControllerMap::Match ControllerMap::handleMidi (const juce::MidiMessage& message, bool keyboardHoldsNote) noexcept
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    // Only messages of at least three bytes are considered; shorter ones return an empty match.
    if (data == nullptr || size < 3)
        return {};

    const int type = data[0] & 0xf0;
    const int number = data[1];
    const int value = data[2];

    // Only note-off, note-on and controller change pass; data bytes above 127 would index past the
    // 128 entries of a channel.
    if ((type != 0x80 && type != 0x90 && type != 0xb0) || number > 127 || value > 127)
        return {};

    const int channel = (data[0] & 0x0f) + 1;
    // Index into the per-source tables, e.g. channel 10, note 36 gives 9 * 128 + 36 = 1188.
    const int entry = (channel - 1) * 128 + number;
    const auto e = (size_t) entry;
    const bool isController = type == 0xb0;
    const bool noteOn = type == 0x90 && value > 0;
    // A note-on with velocity 0 counts as a note-off.
    const bool noteOff = ! isController && ! noteOn;

    // The release of a press the map took earlier is swallowed before any matching, so it reaches
    // neither the instrument nor an action, even if the binding has changed since.
    if (noteOff && noteCount[e] > 0)
    {
        --noteCount[e];
        noteLatched[e] = false;
        return { MatchKind::consumed };
    }

    // A repeated note-on for a key the map still holds is swallowed without firing its action
    // again.
    if (noteOn && noteLatched[e])
        return { MatchKind::consumed };

    // Reserved controllers are never learned or matched; during a learn they only set the reserved
    // status so the user sees why nothing happened.
    if (isController && isReservedController (number))
    {
        if (learnSlot.load (acquire) >= 0)
            setStatus (Status::reserved);

        return {};
    }

    // A latched controller dropping below 64 is the release of a press already handled; it clears
    // both flags and goes no further.
    if (isController && ccLatched[e] && value < 64)
    {
        ccLatched[e] = false;
        ccPressed[e] = false;
        return { MatchKind::consumed };
    }

    const int learn = learnSlot.load (acquire);
    // Action slots learn from a note-on or a controller at 64 or above; knob and strum slots learn
    // from any controller value. Other messages during a learn go on to normal matching.
    const bool learnsAction = learn >= 0 && learn < actionSlotCount;
    const bool learnsController = learn >= firstKnobSlot && learn < slotCount;

    if ((learnsAction && (noteOn || (isController && value >= 64))) || (learnsController && isController))
        return capture (learn, isController ? controllerKind : noteKind, channel, number, value, entry);

    return matchSnapshot (isController ? controllerKind : noteKind, noteOn, channel, number, value, entry,
                          keyboardHoldsNote);
}

ControllerMap::Match ControllerMap::capture (int learn, int kind, int channel, int number, int value, int entry) noexcept
{
    const auto e = (size_t) entry;

    // Latch the press so its release is swallowed too, whatever becomes of the capture.
    if (kind == noteKind)
    {
        // A note already latched is not counted twice, so one note-off still balances the count.
        if (! noteLatched[e])
        {
            raiseNoteCount (noteCount[e]);
            noteLatched[e] = true;
        }
    }
    else if (learn < actionSlotCount && value >= 64)
    {
        // Learns for knob and strum slots latch nothing, so the next value from that control is
        // matched normally.
        ccLatched[e] = true;
        ccPressed[e] = true;
    }

    // A message-thread writer is publishing: leave the learn open for the next press
    // rather than mixing this source into the mapping it is writing.
    WriteSection section (*this, WriteSection::Entry::tryOnce);

    if (! section.isOpen())
        return { MatchKind::consumed };

    // The learned source replaces kind, channel and number only; mode and pickup keep what the
    // slot already held.
    auto candidate = Binding::unpack (published[(size_t) learn].load (acquire));
    candidate.kind = kind;
    candidate.channel = channel;
    candidate.number = number;

    const int duplicate = duplicateSlot (learn, candidate);

    // A source already used by another slot is refused with the duplicate status, and learnSlot
    // stays armed so another control can be tried.
    if (duplicate >= 0)
    {
        setStatus (Status::duplicate, duplicate);
        return { MatchKind::consumed };
    }

    int expected = learn;

    // Closing the learn by compare-exchange lets a cancel or a new beginLearn that landed
    // meanwhile win, and then nothing is stored.
    if (! learnSlot.compare_exchange_strong (expected, -1, acqRel, acquire))
        return { MatchKind::consumed };

    section.store (learn, candidate.pack());
    section.storeProfileKind (ProfileKind::custom);

    // The new binding works in this block. The whole published mapping comes with it, so the
    // snapshot never joins a newer source to bindings that were replaced since the last
    // refresh; seenVersion stays behind, so the next refresh still restarts the knobs.
    std::array<uint32_t, slotCount> words;
    int32_t version = 0;

    // ownSections is 1 because this section is still open; markWriting has already bumped
    // writeCount, so the version read here matches the re-check.
    if (readPublished (words, 1, version))
        snapshot = words;

    setStatus (Status::learned, learn);
    return { MatchKind::consumed };
}

ControllerMap::Match ControllerMap::matchSnapshot (int kind, bool noteOn, int channel, int number, int value, int entry,
                                                   bool keyboardHoldsNote) noexcept
{
    const auto e = (size_t) entry;
    // Without a strum slot the last slot is left out, the same rule as isMapSlot.
    const int slots = strumSlotPresent ? slotCount : slotCount - 1;

    // Slots are tried in order, and the first whose source matches decides the outcome.
    for (int slot = 0; slot < slots; ++slot)
    {
        if (! wordHasSource (snapshot[(size_t) slot], kind, channel, number))
            continue;

        // Knobs report their index among the knobs and the raw value, for macroValue to decode.
        if (slot >= firstKnobSlot && slot < strumPlateSlot)
            return { MatchKind::knob, slot - firstKnobSlot, value };

        if (slot == strumPlateSlot)
            return { MatchKind::strum, 0, value };

        if (kind == controllerKind)
        {
            // Controller actions fire on the rising edge only: values below 64 end the press, and
            // repeats at 64 or above while pressed are swallowed.
            if (value < 64)
            {
                ccPressed[e] = false;
                return { MatchKind::consumed };
            }

            if (ccPressed[e])
                return { MatchKind::consumed };

            ccLatched[e] = true;
            ccPressed[e] = true;
            return { MatchKind::action, slot, value };
        }

        if (noteOn)
        {
            if (noteLatched[e])
                return { MatchKind::consumed };

            // The latch and count make handleMidi swallow this key's later note-off and any
            // repeated note-on until then.
            noteLatched[e] = true;
            raiseNoteCount (noteCount[e]);
            return { MatchKind::action, slot, value };
        }

        // A note-off the map never took: the key may belong to the instrument.
        return { keyboardHoldsNote ? MatchKind::pass : MatchKind::consumed };
    }

    // No slot uses this source, so an empty match is returned.
    return {};
}

//==============================================================================
bool ControllerMap::macroValue (int knob, int raw, float current, float& out) noexcept
{
    // A non-finite current value is refused before it can seed the knob's state; out is left
    // unchanged on every false return.
    if (knob < 0 || knob >= knobCount || ! std::isfinite (current))
        return false;

    raw = juce::jlimit (0, 127, raw);
    const uint32_t word = snapshot[(size_t) (firstKnobSlot + knob)];
    const auto binding = Binding::unpack (word);
    current = juce::jlimit (0.0f, 1.0f, current);
    auto& st = macroStates[(size_t) knob];

    // The knob restarts when its binding word changed, on first use, or when current has moved
    // more than 1e-6 from the recorded reference.
    if (st.word != word || ! st.initialised || std::abs (current - st.reference) > 1.0e-6f)
    {
        st.word = word;
        st.lastOutput = current;
        st.reference = current;
        st.lastRaw = 0.0f;
        st.hasLastRaw = false;
        st.initialised = true;
        // Only absolute bindings with pickup wait to reach the current value; relative ones start
        // from it at once.
        st.pickedUp = ! (binding.pickup && binding.mode == modeAbsolute);
    }

    float result = 0.0f;

    if (binding.mode == modeAbsolute)
    {
        const float position = (float) raw / 127.0f;

        if (! st.pickedUp)
        {
            // The control takes over when it lands within one step of current or has passed it
            // since the last message, e.g. current 0.5, previous position 0.4, now 0.6 gives 0.1 *
            // -0.1 < 0, so it is crossed.
            const bool reached = std::abs (position - current) <= stepSize;
            const bool crossed = st.hasLastRaw && (position - current) * (st.lastRaw - current) <= 0.0f;
            st.pickedUp = reached || crossed;
            st.lastRaw = position;
            st.hasLastRaw = true;

            // Until pickup the knob is ignored, so a control far from the current value does not
            // make it jump.
            if (! st.pickedUp)
                return false;
        }

        result = position;
    }
    else
    {
        int step = 0;

        // Mode 1 is offset around 64: 65 is +1 and 63 is -1.
        if (binding.mode == 1)
            step = raw - 64;
        else if (binding.mode == 2)
            step = raw < 64 ? raw : raw - 128;
        else
            step = raw < 64 ? raw : 64 - raw;

        // Steps add to the last output rather than to current, e.g. mode 2, raw 125 and last
        // output 0.5 give 0.5 - 3/127, about 0.476, clamped to 0..1.
        result = juce::jlimit (0.0f, 1.0f, st.lastOutput + (float) step * stepSize);
    }

    st.lastOutput = result;
    out = result;
    return true;
}

void ControllerMap::setMacroReference (int knob, float value) noexcept
{
    // Setting the reference to the value that current will next hold keeps the next macroValue
    // call from restarting the knob.
    if (knob >= 0 && knob < knobCount)
        macroStates[(size_t) knob].reference = value;
}

//==============================================================================
ControllerMap::Binding ControllerMap::builtInBinding (int slot) noexcept
{
    Binding b;
    // Built-in bindings carry no pickup; selectAkai turns it on afterwards.
    b.pickup = false;

    if (slot >= 0 && slot < actionSlotCount)
    {
        // Action slots take notes on channel 10 from 36 upward, e.g. slot 2 is note 38.
        b.kind = noteKind;
        b.channel = 10;
        b.number = 36 + slot;
    }
    else if (slot >= firstKnobSlot && slot < strumPlateSlot)
    {
        b.kind = controllerKind;
        // Knobs take controllers from 24 upward in knob order, on whatever channel a default
        // Binding carries.
        b.number = 24 + slot - firstKnobSlot;
    }
    else if (slot == strumPlateSlot)
    {
        b.kind = controllerKind;
        b.number = 1;
    }
    else
    {
        // Any slot outside the map gets an empty binding.
        return {};
    }

    return b;
}

ControllerMap::Bindings ControllerMap::legacyBindings (bool enabled) noexcept
{
    Bindings table {};

    // When disabled, every slot stays a default Binding.
    if (enabled)
        for (int slot = 0; slot < slotCount; ++slot)
            table[(size_t) slot] = builtInBinding (slot);

    return table;
}

void ControllerMap::selectAkai() noexcept
{
    // With learnSlot at -1, a capture already past its learn check fails its compare-exchange and
    // stores nothing over the profile.
    learnSlot.store (-1, release);
    Bindings table {};

    // Every slot below the strum plate gets its built-in source with pickup on.
    for (int slot = 0; slot < strumPlateSlot; ++slot)
    {
        table[(size_t) slot] = builtInBinding (slot);
        table[(size_t) slot].pickup = true;
    }

    // The strum plate keeps no pickup and stays a default Binding when the map has none.
    if (strumSlotPresent)
        table[(size_t) strumPlateSlot] = builtInBinding (strumPlateSlot);

    // Waits for any other writer, unlike replaceBindings.
    publishAll (table, ProfileKind::akai, WriteSection::Entry::wait);
    setStatus (Status::idle);
}

bool ControllerMap::applyLegacy (const Bindings& bindings) noexcept
{
    Bindings accepted = bindings;
    bool anySource = false;

    for (int slot = 0; slot < slotCount; ++slot)
    {
        auto& b = accepted[(size_t) slot];
        // Rejected slots are emptied in place, so later slots are compared only against bindings
        // that were kept.
        bool keep = isMapSlot (slot) && followsFieldRules (slot, b);

        for (int earlier = 0; keep && earlier < slot; ++earlier)
            keep = ! accepted[(size_t) earlier].sameSource (b);

        if (! keep)
            b = Binding {};

        anySource = anySource || b.usesSource();
    }

    // Tried again every block until it lands, so a failed try must not touch an open learn.
    if (! replaceBindings (accepted, (int) (anySource ? ProfileKind::custom : ProfileKind::generic)))
        return false;

    // The learn closes and the loaded status is set only after the bindings are published.
    learnSlot.store (-1, release);
    setStatus (Status::loaded);
    return true;
}
} // namespace instruments
