#pragma once

#include "instruments/WriteSeam.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace instruments
{
/** The learnable MIDI controller map: seventeen slots (eight actions, eight knobs and the
    strum plate), each bound to at most one note or controller on one channel.

    The audio thread matches incoming MIDI against a private snapshot of the bindings and
    captures learned sources; the message thread edits, saves and loads them. The bindings
    are shared as packed atomic words changed inside counted write sections, so the audio
    side never locks, waits or allocates. */
class ControllerMap
{
public:
    static constexpr int slotCount = 17;
    static constexpr int actionSlotCount = 8;
    static constexpr int knobCount = 8;
    static constexpr int firstKnobSlot = 8;
    static constexpr int strumPlateSlot = 16;
    static constexpr int maxProfileNameLength = 80;
    static constexpr juce::int64 maxProfileFileBytes = 65536;
    static constexpr uint32_t defaultWord = 0x8000u;

    /** One slot's source and knob decoding. Only validated bindings may be packed. */
    struct Binding
    {
        int kind = 0; // 0 unassigned, 1 note, 2 controller
        int channel = 1;
        int number = 0;
        int mode = 0; // encoder format 0..3
        bool pickup = true;

        bool usesSource() const noexcept { return kind == 1 || kind == 2; }
        bool sameSource (const Binding& other) const noexcept;
        uint32_t pack() const noexcept;
        static Binding unpack (uint32_t word) noexcept;

        bool operator== (const Binding& other) const noexcept;
        bool operator!= (const Binding& other) const noexcept { return ! operator== (other); }
    };

    using Bindings = std::array<Binding, slotCount>;

    enum class ProfileKind : int
    {
        generic = 0,
        akai = 1,
        custom = 2
    };

    enum class Status : int
    {
        idle,
        learning,
        learned,
        duplicate,
        reserved,
        cleared,
        loaded,
        cancelled
    };

    /** Decoding state of one knob, rebuilt lazily by macroValue. All zeros means not built. */
    struct MacroState
    {
        uint32_t word = 0;
        float lastOutput = 0.0f;
        float reference = 0.0f;
        float lastRaw = 0.0f;
        bool initialised = false;
        bool pickedUp = false;
        bool hasLastRaw = false;
    };

    enum class MatchKind
    {
        pass,
        consumed,
        action,
        knob,
        strum
    };

    /** What handleMidi made of a message: not the map's, swallowed, or a slot's event. */
    struct Match
    {
        using Kind = MatchKind;

        MatchKind kind = MatchKind::pass;
        int index = 0;
        int value = 0;
    };

    ControllerMap (juce::String instrumentName, bool hasStrumSlot, juce::File defaultFileOverride);
    ~ControllerMap() = default;

    ControllerMap (const ControllerMap&) = delete;
    ControllerMap& operator= (const ControllerMap&) = delete;

    //==============================================================================
    // Binding model and learn (message thread unless noted)

    Binding binding (int slot) const noexcept;
    juce::Result setBinding (int slot, const Binding& binding);
    void clearBinding (int slot) noexcept;
    void beginLearn (int slot) noexcept;
    void cancelLearn() noexcept;
    int learningSlot() const noexcept;
    void selectGeneric() noexcept;
    void selectAkai() noexcept;

    /** Publishes all bindings and the profile kind in one write section, unvalidated.
        Never waits, so the audio thread may call it too: while another writer is publishing
        it changes nothing and returns false, and the caller tries again later. */
    bool replaceBindings (const Bindings& bindings, int profileKind) noexcept;

    /** The lowest other slot whose published source equals the binding's, or -1. */
    int duplicateSlot (int slot, const Binding& binding) const noexcept;

    bool hasStrumSlot() const noexcept { return strumSlotPresent; }
    /** True for 0..16 with the strum plate, 0..15 without. */
    bool isMapSlot (int slot) const noexcept;
    ProfileKind profileKind() const noexcept;
    juce::String profileDisplayName() const;
    Status status() const noexcept;

    static juce::String slotName (int slot);
    juce::String sourceText (int slot) const;
    juce::String conflictText (int slot) const;
    juce::String statusText() const;

    /** Rules for a binding's fields in a slot, leaving out whether the slot exists and
        whether another slot already uses the source. */
    static bool followsFieldRules (int slot, const Binding& binding) noexcept;
    static bool isReservedController (int number) noexcept;

    //==============================================================================
    // Controller input (audio thread unless noted)

    /** Copies the published bindings into the audio snapshot unless a write is in progress. */
    void refreshSnapshot() noexcept;
    Match handleMidi (const juce::MidiMessage& message, bool keyboardHoldsNote) noexcept;
    bool macroValue (int knob, int raw, float current, float& out) noexcept;
    void setMacroReference (int knob, float value) noexcept;
    void clearInputState() noexcept;
    void releaseHeldInputs() noexcept;
    void clearChannelInputs (int channel) noexcept;

    /** Installs a legacy table: invalid or repeated sources are dropped, the learn ends.
        False while another writer is publishing (see replaceBindings): then nothing changes,
        neither the bindings nor the profile, the status or a learn in progress. */
    bool applyLegacy (const Bindings& bindings) noexcept;

    /** The built-in source of a slot (format 0, pickup off), or the default binding. */
    static Binding builtInBinding (int slot) noexcept;
    /** The table the "midiEnabled" switch installs: built-in sources when on, all unassigned when off. */
    static Bindings legacyBindings (bool enabled) noexcept;

    //==============================================================================
    // State record

    juce::ValueTree state() const;
    juce::Result restoreState (const juce::ValueTree& tree);
    static bool integerProperty (const juce::var& value);

    //==============================================================================
    // Profile files (message thread)

    juce::File defaultFile() const;
    static juce::ValueTree readProfile (const juce::File& file);
    static juce::Result writeProfile (const juce::File& file, const juce::ValueTree& record);
    juce::Result saveProfile (const juce::File& file) const;
    juce::Result loadProfile (const juce::File& file);
    void loadDefaultProfile();
    juce::Result makeDefault() const;
    juce::Result resetDefault();

private:
    /** One write section. Only one is open at a time, so each publishes a whole mapping:
        the message thread waits for another writer to finish, the audio thread never waits
        and gives up instead. */
    class WriteSection
    {
    public:
        enum class Entry
        {
            wait,   // message thread: wait for other writers to finish
            tryOnce // audio thread: give up when another writer is active
        };

        WriteSection (ControllerMap& map, Entry entry) noexcept;
        ~WriteSection() noexcept;

        bool isOpen() const noexcept { return open; }
        void store (int slot, uint32_t word) noexcept;
        void storeProfileKind (ProfileKind kind) noexcept;

    private:
        void markWriting() noexcept;

        ControllerMap& owner;
        seams::SlotHook afterStore = nullptr;
        bool open = false;
        bool writing = false;
    };

    static constexpr int pressTableSize = 16 * 128;

    /** False when the section could not be opened (tryOnce only): nothing was written. */
    bool publishAll (const Bindings& bindings, ProfileKind kind, WriteSection::Entry entry) noexcept;
    /** Reads all published words when exactly ownSections write sections are open and none
        began or ended meanwhile. */
    bool readPublished (std::array<uint32_t, slotCount>& words, int32_t ownSections, int32_t& version) const noexcept;
    void setStatus (Status newStatus) noexcept;
    void setStatus (Status newStatus, int slot) noexcept;
    Match capture (int learn, int kind, int channel, int number, int value, int entry) noexcept;
    Match matchSnapshot (int kind, bool noteOn, int channel, int number, int value, int entry, bool keyboardHoldsNote) noexcept;
    void clearMacroStates() noexcept;
    static void raiseNoteCount (uint16_t& count) noexcept;

    const juce::String instrumentName;
    const juce::File defaultFileOverride;
    const bool strumSlotPresent;

    std::array<std::atomic<uint32_t>, slotCount> published;
    std::atomic<int32_t> activeWriters { 0 };
    std::atomic<int32_t> writeCount { 0 };
    std::array<uint32_t, slotCount> snapshot {};
    int32_t seenVersion = 0;

    std::atomic<int32_t> learnSlot { -1 };
    std::atomic<int32_t> currentProfileKind { 0 };
    std::atomic<int32_t> currentStatus { 0 };
    std::atomic<int32_t> statusSlot { -1 };

    juce::SpinLock nameLock;
    juce::String profileName { "Custom controller" };

    std::array<MacroState, knobCount> macroStates {};
    std::array<uint16_t, pressTableSize> noteCount {};
    std::array<bool, pressTableSize> noteLatched {};
    std::array<bool, pressTableSize> ccPressed {};
    std::array<bool, pressTableSize> ccLatched {};

    friend struct ControllerMapProbe;
};
} // namespace instruments
