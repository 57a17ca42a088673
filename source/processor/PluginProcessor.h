#pragma once

#include "engine/Synth.h"
#include "instruments/ControllerMap.h"
#include "processor/NoteOutput.h"
#include "processor/Parameters.h"
#include "processor/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

/** The instrument: parameters, the real-time block loop with its sample-accurate scheduler,
    performance actions, MIDI input, the rhythm machine, presets and state. */
class StarlyreProcessor : public juce::AudioProcessor
{
public:
    /** A performance request from the editor, carried to the audio thread by the UI queue. */
    struct UiEvent
    {
        enum Type : std::int32_t
        {
            ChordPress = 0,
            ChordRelease = 1,
            Strum = 2,
            Sweep = 3
        };

        std::int32_t type = ChordPress;
        std::int32_t first = 0;
        std::int32_t second = 0;
        float velocity = 0.8f;
        std::int32_t generation = 0;
    };

    static constexpr int uiQueueCapacity = 256;
    static constexpr int presetCount = 6; // the factory presets, which are the programs
    static constexpr int keyCount = 16 * 128;

    StarlyreProcessor();
    ~StarlyreProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    /** The host's bypass: ends every open note and fades the sound out at the first bypassed block, then
        stays silent and sends nothing (the incoming keys are neither played nor echoed). */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameters();

    /** Current denormalised value of a parameter; 0 for an unknown ID. Any thread. */
    float value (const char* id) const noexcept;

    /** Writes a parameter so that the host is told; a value it already has notifies nobody. */
    void set (const char* id, float newValue, bool gesture);

    // Message-thread requests, carried to the audio thread by the UI queue.
    void requestChord (int root, int type, bool pressed);
    void requestStrum (int string, float velocity);
    void requestSweep (bool up);
    void requestAllOff() noexcept { allOffRequested.store (true); }

    void loadPreset (int index);

    // User presets, on the message thread. The host's programs stay the factory presets.
    /** Applies a user preset as a factory preset is applied; the host's program stays as it was. */
    void loadUserPreset (const starlyre::presets::UserPreset& preset);
    /** The settings a user preset holds, as they are now, under this name. */
    starlyre::presets::UserPreset currentSound (const juce::String& name) const;
    /** The current sound was just saved under this name, which makes it the loaded preset. */
    void presetSaved (const juce::String& name);
    /** A user preset was renamed; the loaded one keeps following it. */
    void presetRenamed (const juce::String& oldName, const juce::String& newName);
    /** The loaded preset's name: the user preset's, or else the current program's. */
    juce::String loadedPresetName() const;
    bool userPresetLoaded() const;
    /** True once a setting the loaded preset holds differs from it; setting it back clears it. */
    bool presetChanged() const;
    juce::String getChordDescription() const;

    /** True when setStateInformation would restore this blob; anything else it ignores. */
    bool canRestoreState (const void* data, int sizeInBytes) const;

    juce::AudioProcessorValueTreeState parameters;
    instruments::ControllerMap controllerMap;
    /** The user's preset folder; tests point it elsewhere. */
    starlyre::presets::PresetStore presetStore;

    // Published for the editor.
    std::atomic<std::int32_t> activeRoot { -1 };
    std::atomic<std::int32_t> activeQuality { 0 };
    std::atomic<std::int32_t> activeString { -1 };
    std::atomic<std::int32_t> activeStep { -1 };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<std::int32_t> currentProgram { 0 };
    /** True while the chosen chord sounds (pressed or held), as of the last block. */
    std::atomic<bool> chordSounds { false };

    /** Whether the window plays chords from the computer keyboard; saved with the session. */
    bool playsFromKeyboard() const noexcept { return keyboardPlay.load(); }
    void setPlayFromKeyboard (bool on) noexcept { keyboardPlay.store (on); }
    /** The computer keyboard layout the window plays by, as the window numbers its choices;
        0 when none was chosen (the window then picks one). Saved with the session. */
    int keyLayoutChoice() const noexcept { return keyLayout.load(); }
    void setKeyLayoutChoice (int choice) noexcept { keyLayout.store (choice); }

private:
    // Audio-thread performance actions.
    void handleUi (const UiEvent& event);
    void chordOn (int root, int type, float velocity);
    void chordOff();
    void resumeHeld();
    void strum (int string, float velocity);
    void sweep (bool up);
    void applyHoldRelease();
    void soundChord (bool on);
    void restoreSustainedChord();

    // Audio-thread sounds, each also sent as notes while MIDI out is on.
    void playString (int note, float velocity);
    void playDrum (int instrument, float velocity);
    void playBass (int note, float velocity);
    void setPad (const std::array<int, 4>& tones, int count, bool on);
    void allSoundOff();
    void writeNoteOutput (juce::MidiBuffer& midiMessages, int length);

    // Audio-thread MIDI input and rhythm.
    void midi (const juce::MidiMessage& message);
    bool handleController (const juce::MidiMessage& message);
    void syncLegacyControllers();
    void handleControllerKnob (int knob, int rawValue);
    void handleStrumControl (const juce::MidiMessage& message, int controlValue);
    void tickRhythm();
    void startRhythm() noexcept;

    // Block loop helpers.
    void followTransport();
    void applySwitchChanges();
    void handleQueuedUiEvents (bool discard);
    void renderWithMidi (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages);
    void advance (float* left, float* right, int start, int count);
    void pluckSweepString();
    void updateSound();
    void queueUiEvent (const UiEvent& event);

    // The audio thread reads parameters by position: a name lookup per read costs more than a silent block.
    // The framework clamps what a host sends into the range but lets a NaN through; a broken
    // host's NaN plays as the parameter's default.
    float value (starlyre::parameters::Index index) const noexcept
    {
        const float current = rawValues[(size_t) index]->load();
        return std::isnan (current) ? defaultValues[(size_t) index] : current;
    }
    bool isOn (starlyre::parameters::Index index) const noexcept { return value (index) > 0.5f; }
    int integerValue (starlyre::parameters::Index index) const noexcept { return (int) value (index); }
    std::array<int, 4> currentChordTones() const noexcept;
    int stringNoteFor (int string) const noexcept;
    static int keyIndex (int channel, int key) noexcept { return (channel - 1) * 128 + key; }

    /** What the loaded preset set, for the changed marker: a value for each setting it holds,
        as its parameter stores it, and the user preset's name (empty for a factory preset). */
    struct LoadedPreset
    {
        juce::String userName;
        std::array<std::optional<float>, starlyre::parameters::count> values {};
    };
    void rememberLoaded (const juce::String& userName, const std::vector<std::pair<int, float>>& values);
    void rememberFactoryPreset (int index);
    std::optional<starlyre::presets::UserPreset> userPresetFromState (const juce::ValueTree& record) const;
    juce::ValueTree userPresetRecord() const;

    static inline const juce::Identifier userPresetTag { "UserPreset" };
    LoadedPreset loaded;
    juce::CriticalSection loadedLock; // the host may save state on a thread of its own

    std::atomic<std::int32_t> legacyApplied { 0 };
    std::atomic<bool> keyboardPlay { false };
    std::atomic<std::int32_t> keyLayout { 0 };
    std::int32_t strumControlSource = -1;
    std::array<std::atomic<float>*, starlyre::parameters::count> rawValues {};
    std::array<juce::RangedAudioParameter*, starlyre::parameters::count> parameterPointers {};
    std::array<float, starlyre::parameters::count> defaultValues {};

    starlyre::Synth synth;
    starlyre::SoundSettings sound;
    starlyre::noteout::NoteOutput noteOutput;

    juce::AbstractFifo uiFifo { uiQueueCapacity };
    std::array<UiEvent, uiQueueCapacity> uiEvents {};
    std::atomic<bool> allOffRequested { false };
    bool bypassed = false; // audio thread: the last block was bypassed
    std::atomic<bool> resetRequested { false };
    std::atomic<bool> uiOverflowed { false };
    std::atomic<std::int32_t> uiGeneration { 0 };

    std::array<std::int32_t, keyCount> noteStamp {};
    std::array<std::uint16_t, keyCount> noteDownCount {};
    std::array<float, keyCount> noteVelocity {};
    std::array<bool, 16> sustainDown {};
    std::int32_t pressCounter = 0;
    std::int32_t heldNote = -1;
    std::int32_t heldChannel = 1;
    std::int32_t padChord = -1;
    std::int32_t chordRoot = 0;
    std::int32_t chordQuality = 0;
    std::int32_t seenRoot = 0;
    std::int32_t seenQuality = 0;
    std::int32_t strumControlPosition = -1;
    std::int32_t seenRhythm = 0;
    std::int32_t rhythmStep = 0;
    std::int32_t sweepString = 0;
    std::int32_t sweepDirection = 1;
    bool chordSounding = false;
    bool seenHold = true;
    bool seenRhythmOn = false;
    bool hostWasPlaying = false;
    bool hostStarted = false;
    bool seenAutoBass = true;
    float chordVelocity = 0.8f;
    double sampleRate = 44100.0;
    double tempo = 110.0;
    double nextRhythmTick = -1.0;
    std::int64_t sampleClock = 0;
    std::int64_t nextSweepSample = -1;
    std::int64_t highlightUntil = -1;
    std::int64_t chordGateUntil = -1;

    friend struct ProcessorProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StarlyreProcessor)
};
