/*
 * Holds the message-thread half of the controller map and the write protocol both halves share.
 * Each slot's binding lives as one packed 32-bit word in the atomic published array. Every change
 * opens a WriteSection, which lets in one writer at a time through activeWriters and bumps
 * writeCount when it first stores and again when it closes, so a reader can tell that its copy
 * overlapped a write. Editing calls check a binding's fields and duplicates, store words and the
 * profile kind inside a section, and only then set the status. Starting a learn only arms
 * learnSlot; the audio thread's capture stores the binding and closes the learn. Status and its
 * slot are atomics that the text helpers read back for display.
 */
#include "instruments/ControllerMap.h"

#include <thread>

namespace instruments
{
namespace
{
constexpr auto acquire = std::memory_order_acquire;
constexpr auto release = std::memory_order_release;
constexpr auto acqRel = std::memory_order_acq_rel;

// One process-wide hook shared by every ControllerMap; a WriteSection reads it once when it opens
// and calls it after each slot store.
std::atomic<seams::SlotHook> slotHook { nullptr };
} // namespace

void seams::setAfterSlotStore (SlotHook hook) noexcept { slotHook.store (hook, release); }

seams::SlotHook seams::afterSlotStore() noexcept { return slotHook.load (acquire); }

//==============================================================================
bool ControllerMap::Binding::sameSource (const Binding& other) const noexcept
{
    // Only the source fields count, and a binding without a source matches nothing, not even
    // another binding without one.
    return usesSource() && kind == other.kind && channel == other.channel && number == other.number;
}

uint32_t ControllerMap::Binding::pack() const noexcept
{
    // Layout: kind in bits 0-1, channel - 1 in bits 2-5, number in bits 6-12, mode in bits 13-14,
    // pickup in bit 15; e.g. note 36 on channel 10, mode 0, no pickup packs to 1 + (9 << 2) + (36
    // << 6) = 2341.
    return (uint32_t) kind | ((uint32_t) (channel - 1) << 2) | ((uint32_t) number << 6) | ((uint32_t) mode << 13)
           | (pickup ? 0x8000u : 0u);
}

ControllerMap::Binding ControllerMap::Binding::unpack (uint32_t word) noexcept
{
    Binding b;
    // Each field is masked back out, so unpack (pack (b)) returns b for fields within the ranges
    // followsFieldRules accepts.
    b.kind = (int) (word & 3u);
    b.channel = (int) ((word >> 2) & 15u) + 1;
    b.number = (int) ((word >> 6) & 127u);
    b.mode = (int) ((word >> 13) & 3u);
    b.pickup = (word & 0x8000u) != 0;
    return b;
}

bool ControllerMap::Binding::operator== (const Binding& other) const noexcept
{
    // Unlike sameSource, this compares every field, mode and pickup included.
    return kind == other.kind && channel == other.channel && number == other.number && mode == other.mode
           && pickup == other.pickup;
}

//==============================================================================
ControllerMap::WriteSection::WriteSection (ControllerMap& map, Entry entry) noexcept : owner (map)
{
    auto& writers = owner.activeWriters;

    // activeWriters moves from 0 to 1 only through this exchange, so at most one section is open
    // at a time across all threads.
    for (;;)
    {
        int32_t idle = 0;

        if (writers.compare_exchange_strong (idle, 1, acqRel, acquire))
        {
            open = true;
            // The hook is captured once, so changing it mid-section does not affect this section's
            // stores.
            afterStore = seams::afterSlotStore();
            return;
        }

        // tryOnce leaves the section closed; callers must check isOpen before storing, since store
        // asserts an open section.
        if (entry == Entry::tryOnce)
            return;

        // Entry::wait spins with a yield until the open section closes, so it blocks for as long
        // as that writer holds it.
        std::this_thread::yield();
    }
}

ControllerMap::WriteSection::~WriteSection() noexcept
{
    // Only a section that stored something bumps writeCount again on close, giving readers the
    // version change that refreshSnapshot uses to restart the knobs.
    if (writing)
        owner.writeCount.fetch_add (1, release);

    // Released after the count bump, so a reader that acquires an idle writer count also sees the
    // final writeCount.
    if (open)
        owner.activeWriters.fetch_sub (1, release);
}

void ControllerMap::WriteSection::markWriting() noexcept
{
    jassert (open);

    // Only the first store of a section bumps writeCount, and it does so before any word changes,
    // so the re-check in readPublished catches a copy that overlapped the write.
    if (! writing)
    {
        owner.writeCount.fetch_add (1, acqRel);
        writing = true;
    }
}

void ControllerMap::WriteSection::store (int slot, uint32_t word) noexcept
{
    markWriting();
    owner.published[(size_t) slot].store (word, release);

    if (afterStore != nullptr)
        afterStore (slot);
}

void ControllerMap::WriteSection::storeProfileKind (ProfileKind kind) noexcept
{
    markWriting();
    owner.currentProfileKind.store ((int32_t) kind, release);
}

//==============================================================================
ControllerMap::ControllerMap (juce::String name, bool hasStrumSlot, juce::File fileOverride)
    : instrumentName (std::move (name)), defaultFileOverride (std::move (fileOverride)), strumSlotPresent (hasStrumSlot)
{
    // Every slot starts at defaultWord before the first snapshot is copied from the published
    // words.
    for (auto& word : published)
        word.store (defaultWord, release);

    currentStatus.store ((int32_t) Status::idle, release);
    refreshSnapshot();
}

bool ControllerMap::isMapSlot (int slot) const noexcept
{
    // Without a strum slot the last slot, slotCount - 1, lies outside the map.
    return slot >= 0 && slot < (strumSlotPresent ? slotCount : slotCount - 1);
}

ControllerMap::Binding ControllerMap::binding (int slot) const noexcept
{
    if (! isMapSlot (slot))
        return {};

    return Binding::unpack (published[(size_t) slot].load (acquire));
}

bool ControllerMap::isReservedController (int number) noexcept
{
    // Sustain and the channel-mode messages always belong to the instrument.
    return number == 64 || number >= 120;
}

bool ControllerMap::followsFieldRules (int slot, const Binding& b) noexcept
{
    // Ranges match the bit widths in pack and are checked even for a binding without a source.
    if (b.kind < 0 || b.kind > 2 || b.channel < 1 || b.channel > 16 || b.number < 0 || b.number > 127 || b.mode < 0
        || b.mode > 3)
        return false;

    // The strum plate must use mode 0, the absolute position.
    if (slot == strumPlateSlot && b.mode != 0)
        return false;

    if (b.usesSource())
    {
        // Knob and strum slots accept only controllers; reserved controller numbers are refused
        // for every slot.
        if (slot >= firstKnobSlot && b.kind != 2)
            return false;

        if (b.kind == 2 && isReservedController (b.number))
            return false;
    }

    return true;
}

int ControllerMap::duplicateSlot (int slot, const Binding& b) const noexcept
{
    if (! b.usesSource())
        return -1;

    // Scans every published slot, the strum slot included, and returns the first other slot
    // holding the same source.
    for (int other = 0; other < slotCount; ++other)
        if (other != slot && Binding::unpack (published[(size_t) other].load (acquire)).sameSource (b))
            return other;

    return -1;
}

void ControllerMap::setStatus (Status newStatus) noexcept
{
    currentStatus.store ((int32_t) newStatus, release);
}

void ControllerMap::setStatus (Status newStatus, int slot) noexcept
{
    // The slot is stored before the status, so a reader that acquires the new status, as
    // statusText does, also sees its slot.
    statusSlot.store (slot, release);
    currentStatus.store ((int32_t) newStatus, release);
}

//==============================================================================
juce::Result ControllerMap::setBinding (int slot, const Binding& b)
{
    if (! isMapSlot (slot))
        return juce::Result::fail ("Invalid controller target.");

    if (! followsFieldRules (slot, b))
        return juce::Result::fail ("Use a valid note/CC and channel. CC64 and CC120-127 are reserved; knobs and the "
                                   "strum plate use CC messages.");

    {
        // The duplicate check runs inside the section so a learn capture cannot slip the
        // same source into another slot between the check and the store.
        WriteSection section (*this, WriteSection::Entry::wait);
        const int duplicate = duplicateSlot (slot, b);

        // Returning here closes the section without bumping writeCount, because nothing was
        // stored.
        if (duplicate >= 0)
        {
            setStatus (Status::duplicate, duplicate);
            return juce::Result::fail ("That MIDI source is already assigned to " + slotName (duplicate));
        }

        section.store (slot, b.pack());
        section.storeProfileKind (ProfileKind::custom);
    }

    setStatus (Status::loaded);
    return juce::Result::ok();
}

void ControllerMap::clearBinding (int slot) noexcept
{
    int learning = slot;
    // The learn is closed only if it targets this slot; a learn for another slot stays armed.
    learnSlot.compare_exchange_strong (learning, -1, acqRel, acquire);

    if (! isMapSlot (slot))
        return;

    {
        WriteSection section (*this, WriteSection::Entry::wait);
        section.store (slot, defaultWord);
        section.storeProfileKind (ProfileKind::custom);
    }

    setStatus (Status::cleared);
}

void ControllerMap::beginLearn (int slot) noexcept
{
    if (! isMapSlot (slot))
        return;

    // Only arms the learn; the audio thread's capture stores the binding and closes it.
    learnSlot.store (slot, release);
    setStatus (Status::learning, slot);
}

void ControllerMap::cancelLearn() noexcept
{
    learnSlot.store (-1, release);
    setStatus (Status::cancelled);
}

int ControllerMap::learningSlot() const noexcept
{
    return learnSlot.load (acquire);
}

bool ControllerMap::publishAll (const Bindings& bindings, ProfileKind kind, WriteSection::Entry entry) noexcept
{
    WriteSection section (*this, entry);

    if (! section.isOpen())
        return false;

    // All slotCount words are written, the strum slot included, and the profile kind after them,
    // all before the section closes and bumps writeCount.
    for (int slot = 0; slot < slotCount; ++slot)
        section.store (slot, bindings[(size_t) slot].pack());

    section.storeProfileKind (kind);
    return true;
}

bool ControllerMap::replaceBindings (const Bindings& bindings, int kind) noexcept
{
    // Kinds outside 0..2 are clamped; the section is tried once, so this returns false at once if
    // another writer holds it.
    return publishAll (bindings, (ProfileKind) juce::jlimit (0, 2, kind), WriteSection::Entry::tryOnce);
}

void ControllerMap::selectGeneric() noexcept
{
    // Closes any learn, then publishes default Bindings to every slot, waiting for the section.
    learnSlot.store (-1, release);
    publishAll (Bindings {}, ProfileKind::generic, WriteSection::Entry::wait);
    setStatus (Status::idle);
}

ControllerMap::ProfileKind ControllerMap::profileKind() const noexcept
{
    return (ProfileKind) juce::jlimit (0, 2, (int) currentProfileKind.load (acquire));
}

ControllerMap::Status ControllerMap::status() const noexcept
{
    return (Status) currentStatus.load (acquire);
}

juce::String ControllerMap::profileDisplayName() const
{
    switch (profileKind())
    {
        case ProfileKind::generic:
            return "Generic keyboard";
        case ProfileKind::akai:
            return "Akai MPK mini IV";
        case ProfileKind::custom:
            break;
    }

    // Only the custom profile has stored name text, and it is read under nameLock.
    const juce::SpinLock::ScopedLockType lock (nameLock);
    return profileName;
}

//==============================================================================
juce::String ControllerMap::slotName (int slot)
{
    if (slot >= 0 && slot < actionSlotCount)
        return "Action " + juce::String (slot + 1);

    if (slot >= firstKnobSlot && slot < strumPlateSlot)
        return "Knob " + juce::String (slot - firstKnobSlot + 1);

    if (slot == strumPlateSlot)
        return "Strum plate";

    // Fallback for any other slot, including -1 when no learn is open.
    return "the selected control";
}

juce::String ControllerMap::sourceText (int slot) const
{
    const auto b = binding (slot);

    if (! b.usesSource())
        return "Unassigned";

    // Kind 1 reads as a note; any other kind that uses a source reads as a controller.
    return (b.kind == 1 ? "Note " : "CC ") + juce::String (b.number) + "  /  Ch " + juce::String (b.channel);
}

juce::String ControllerMap::conflictText (int slot) const
{
    const auto b = binding (slot);

    if (! b.usesSource())
        return {};

    // A shared source is reported before the keyboard warning.
    for (int other = 0; other < slotCount; ++other)
        if (other != slot && binding (other).sameSource (b))
            return "Also assigned to " + slotName (other) + ". Clear one assignment.";

    // Note bindings can clash with playing, since handleMidi takes a matched note-on as an action
    // and never passes it on.
    if (b.kind == 1)
        return "A key sending this same channel and note will trigger this action. Use a separate pad channel or "
               "reserved notes.";

    return {};
}

juce::String ControllerMap::statusText() const
{
    switch (status())
    {
        case Status::learning:
            // Reads learnSlot live, so a learn that closed in the meantime shows the fallback
            // name.
            return "Move the control for " + slotName (learnSlot.load (acquire)) + ".";
        case Status::learned:
            return "Learned " + slotName (statusSlot.load (acquire)) + ". Ready to play.";
        case Status::duplicate:
            return "That MIDI source already controls " + slotName (statusSlot.load (acquire))
                   + ". Choose another source or clear it first.";
        case Status::reserved:
            return "CC64 and CC120-127 remain reserved for sustain and channel commands. Choose another control.";
        case Status::cleared:
            return "Assignment cleared.";
        case Status::loaded:
            return "Controller profile loaded. Sound presets will preserve these assignments.";
        case Status::cancelled:
            return "MIDI Learn cancelled.";
        case Status::idle:
            break;
    }

    // With no pending status the idle text depends on the profile kind.
    if (profileKind() == ProfileKind::generic)
        return "Normal keyboard notes work immediately. Learn pads or knobs only if you want them.";

    return "Controller ready. Use momentary pads with Note Repeat off.";
}
} // namespace instruments
