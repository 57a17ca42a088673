/*
 * Implements the processor's lifecycle and its block loop. The constructor caches, by index, each
 * parameter's raw value, its parameter object and its real-range default, so the audio thread
 * never looks an ID up. processBlock runs in a fixed order: transport, the bypass, reset and stop
 * flags, controllers, switch changes, sound settings and queued editor events. renderWithMidi then
 * splits the block at each MIDI event, and advance splits it again at every scheduled deadline.
 * sampleClock is the single time base for every deadline, and the results reach the editor through
 * atomics.
 */
#include "processor/PluginProcessor.h"

#include "engine/Chords.h"
#include "processor/HostNotification.h"
#include "processor/Parameters.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Longer (system exclusive) messages would need heap storage, and a channel message cut short
    carries no data the instrument could use; neither can select a chord or match a binding,
    so both are passed over on the audio thread. The framework's message class also holds a
    channel message only with exactly the bytes its status byte calls for. */
bool isWholeShortMessage (const juce::uint8* data, int size) noexcept
{
    // Status bytes from 0xf0 up pass at any length from 1 to 8, but a channel message must be
    // exactly as long as its status asks: a note-on (0x90) needs 3 bytes, so 2 bytes of it are
    // rejected.
    if (size <= 0 || size > 8)
        return false;
    return data[0] >= 0xf0 || juce::MidiMessage::getMessageLengthFromFirstByte (data[0]) == size;
}
} // namespace

StarlyreProcessor::StarlyreProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Stereo", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "StarlyreState", createParameters()),
      controllerMap ("Starlyre", true, juce::File())
{
    // The cache relies on ids matching the layout's order. Each default is converted from 0..1 to
    // the real range, so a NaN read through value(Index) falls back to a value in the parameter's
    // own units.
    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        rawValues[i] = parameters.getRawParameterValue (starlyre::parameters::ids[i]);
        parameterPointers[i] = parameters.getParameter (starlyre::parameters::ids[i]);
        jassert (rawValues[i] != nullptr && parameterPointers[i] != nullptr);
        defaultValues[i] = parameterPointers[i]->convertFrom0to1 (parameterPointers[i]->getDefaultValue());
    }

    legacyApplied.store (isOn (starlyre::parameters::midiEnabled) ? 1 : 0);
    controllerMap.loadDefaultProfile();
    rememberFactoryPreset (currentProgram.load()); // the defaults are the first preset's sound
}

StarlyreProcessor::~StarlyreProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout StarlyreProcessor::createParameters()
{
    return starlyre::parameters::createLayout();
}

//==============================================================================
const juce::String StarlyreProcessor::getName() const { return "Starlyre"; }
// Hosts keep calling processBlock for this long after input stops, so sounds still ringing can
// finish.
double StarlyreProcessor::getTailLengthSeconds() const { return 8.0; }
bool StarlyreProcessor::acceptsMidi() const { return true; }
bool StarlyreProcessor::producesMidi() const { return true; }
bool StarlyreProcessor::hasEditor() const { return true; }

bool StarlyreProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only a layout with no input and a stereo output is accepted.
    return layouts.getMainInputChannelSet().isDisabled()
           && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
float StarlyreProcessor::value (const char* id) const noexcept
{
    // This overload looks the name up on every call, so it suits the message thread rather than
    // the block loop.
    const int index = starlyre::parameters::indexOf (id);
    return index < 0 ? 0.0f : value ((starlyre::parameters::Index) index);
}

void StarlyreProcessor::set (const char* id, float newValue, bool gesture)
{
    const int index = starlyre::parameters::indexOf (id);
    if (index < 0)
        return;

    auto* parameter = parameterPointers[(size_t) index];
    const float normalised = parameter->convertTo0to1 (newValue);
    // The comparison is on the normalised value, so writing the value a parameter already holds
    // never reaches the host.
    if (parameter->getValue() == normalised)
        return;

    starlyre::writeNotifyingHost (*parameter, normalised, gesture);
}

//==============================================================================
void StarlyreProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // The seen values are taken from the current parameters, so the first block does not mistake
    // stored settings for fresh changes. seenRhythmOn is false, so a rhythm that is already
    // switched on starts from its first step.
    sampleRate = newSampleRate;
    synth.prepare (newSampleRate, maximumBlockSize);
    reset();
    controllerMap.clearInputState();
    seenRhythmOn = false;
    hostWasPlaying = false;
    seenHold = isOn (starlyre::parameters::hold);
    seenAutoBass = isOn (starlyre::parameters::autoBass);
    seenRoot = integerValue (starlyre::parameters::root);
    seenQuality = integerValue (starlyre::parameters::quality);
    seenRhythm = integerValue (starlyre::parameters::rhythm);
}

void StarlyreProcessor::reset()
{
    allSoundOff();
    controllerMap.releaseHeldInputs();
    noteStamp.fill (0);
    noteDownCount.fill (0);
    noteVelocity.fill (0.0f);
    sustainDown.fill (false);
    strumControlSource = -1;
    pressCounter = 0;
    heldNote = -1;
    heldChannel = 1;
    padChord = -1;
    chordSounding = false;
    nextRhythmTick = -1.0;
    nextSweepSample = -1;
    highlightUntil = -1;
    chordGateUntil = -1;
    strumControlPosition = -1;
    rhythmStep = 0;
    activeRoot.store (-1);
    activeString.store (-1);
    activeStep.store (-1);
    // After a reset, the chord follows the root and quality parameters.
    chordRoot = integerValue (starlyre::parameters::root);
    chordQuality = integerValue (starlyre::parameters::quality);
    activeQuality.store (chordQuality);
}

void StarlyreProcessor::releaseResources() { allSoundOff(); }

void StarlyreProcessor::updateSound()
{
    sound.voice = integerValue (starlyre::parameters::voice);
    sound.tone = value (starlyre::parameters::tone);
    sound.sustain = value (starlyre::parameters::sustain);
    sound.chordLevel = value (starlyre::parameters::chordLevel);
    sound.harpLevel = value (starlyre::parameters::harpLevel);
    sound.drumLevel = value (starlyre::parameters::drumLevel);
    sound.bassLevel = value (starlyre::parameters::bassLevel);
    sound.space = value (starlyre::parameters::space);
    sound.volume = value (starlyre::parameters::volume);
}

//==============================================================================
void StarlyreProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    // With fewer than two channels nothing is rendered, and the MIDI is cleared so no input is
    // passed on.
    if (buffer.getNumChannels() < 2)
    {
        midiMessages.clear();
        return;
    }

    noteOutput.setEnabled (isOn (starlyre::parameters::midiOut), sampleClock);
    followTransport();

    // The first block after a bypass restarts a running rhythm, because bypassing called reset.
    if (bypassed)
    {
        bypassed = false;
        seenRhythmOn = false; // a running rhythm starts again from its first step
    }

    if (resetRequested.exchange (false))
    {
        reset();
        seenRhythmOn = false; // a running rhythm restarts from its first step below
    }

    // exchange consumes each flag exactly once. A queue overflow stops everything just as an
    // all-off request does, switches the rhythm parameter off and drops this block's incoming
    // MIDI.
    const bool allOff = allOffRequested.exchange (false);
    const bool overflowed = uiOverflowed.exchange (false);
    const bool stopAll = allOff || overflowed;
    if (stopAll)
    {
        reset();
        set ("rhythmOn", 0.0f, false);
        midiMessages.clear();
    }

    syncLegacyControllers();
    controllerMap.refreshSnapshot();

    applySwitchChanges();
    // The sound settings are refreshed before rendering, so this block already plays with the
    // current knob values.
    updateSound();
    handleQueuedUiEvents (stopAll);
    renderWithMidi (buffer, midiMessages);
    writeNoteOutput (midiMessages, buffer.getNumSamples());

    chordSounds.store (chordSounding);
    const int length = buffer.getNumSamples();
    // The peak is the larger of the two channels' magnitudes over the whole block.
    outputPeak.store (length > 0 ? std::max (buffer.getMagnitude (0, 0, length), buffer.getMagnitude (1, 0, length))
                                 : 0.0f);
}

void StarlyreProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midiMessages.clear();
    if (buffer.getNumChannels() < 2)
        return;

    // Only the first bypassed block resets; later ones just drain the queue and render the fading
    // tail.
    if (! bypassed)
    {
        bypassed = true;
        reset(); // every open note ends here, and the sound fades out as at any stop
    }
    handleQueuedUiEvents (true); // what was asked for while bypassed is not kept for later

    // Only the stop's fade sounds, then silence; the engine has nothing else left to play.
    const int length = buffer.getNumSamples();
    synth.render (buffer.getWritePointer (0), buffer.getWritePointer (1), 0, length, sound);
    buffer.setNotClear();
    // The clock keeps running while bypassed, so deadlines set later stay on the same time base.
    sampleClock += length;
    writeNoteOutput (midiMessages, length);

    chordSounds.store (chordSounding);
    outputPeak.store (length > 0 ? std::max (buffer.getMagnitude (0, 0, length), buffer.getMagnitude (1, 0, length)) : 0.0f);
}

void StarlyreProcessor::followTransport()
{
    // The tempo parameter is used unless sync is on and the host reports a finite BPM, which is
    // clamped: a host at 400 BPM gives 300.
    tempo = value (starlyre::parameters::tempo);
    bool hostPlaying = false;

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            if (isOn (starlyre::parameters::sync))
                if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
                    tempo = juce::jlimit (30.0, 300.0, *bpm);

            hostPlaying = position->getIsPlaying();
        }
    }

    // hostStarted is true only in the first playing block after a stop; applySwitchChanges uses it
    // to restart the rhythm. A change from playing to stopped resets everything.
    if (hostPlaying)
    {
        hostStarted = ! hostWasPlaying;
        hostWasPlaying = true;
    }
    else
    {
        if (hostWasPlaying)
            reset(); // the host has stopped
        hostWasPlaying = false;
        hostStarted = false;
    }
}

void StarlyreProcessor::applySwitchChanges()
{
    const bool hold = isOn (starlyre::parameters::hold);
    // Only the on-to-off edge of hold releases anything; a hold that stays off does nothing here.
    if (seenHold && ! hold)
        applyHoldRelease();
    seenHold = hold;

    const int root = integerValue (starlyre::parameters::root);
    const int quality = integerValue (starlyre::parameters::quality);
    // A root or quality changed by the host or the editor retriggers the chord only if one is
    // sounding, at the velocity stored last.
    if (root != seenRoot || quality != seenQuality)
    {
        chordRoot = root;
        chordQuality = quality;
        activeQuality.store (quality);
        if (chordSounding)
            chordOn (root, quality, chordVelocity);
        seenRoot = chordRoot;
        seenQuality = chordQuality;
    }

    const bool rhythmOn = isOn (starlyre::parameters::rhythmOn);
    const int pattern = integerValue (starlyre::parameters::rhythm);
    const bool autoBass = isOn (starlyre::parameters::autoBass);

    if (seenAutoBass && ! autoBass && chordSounding)
        restoreSustainedChord();
    seenAutoBass = autoBass;

    if (rhythmOn)
    {
        // The rhythm restarts when it has just been switched on, when the host has just started,
        // or when the pattern changed; otherwise it keeps its place.
        if (! (seenRhythmOn && ! hostStarted && seenRhythm == pattern))
            startRhythm();
    }
    else
    {
        // Switching the rhythm off cancels the next tick and clears the editor's step. If the
        // rhythm was on, a sounding chord is brought back to a steady sound.
        nextRhythmTick = -1.0;
        activeStep.store (-1);
        if (seenRhythmOn && chordSounding)
            restoreSustainedChord();
    }

    seenRhythmOn = rhythmOn;
    seenRhythm = pattern;
}

void StarlyreProcessor::handleQueuedUiEvents (bool discard)
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // Everything that is ready is read across both regions, which cover the wrap-around. When
    // discarding, finishedRead still empties the queue.
    uiFifo.prepareToRead (uiFifo.getNumReady(), start1, size1, start2, size2);

    if (! discard)
    {
        for (int i = 0; i < size1; ++i)
            handleUi (uiEvents[(size_t) (start1 + i)]);
        for (int i = 0; i < size2; ++i)
            handleUi (uiEvents[(size_t) (start2 + i)]);
    }

    uiFifo.finishedRead (size1 + size2);
}

void StarlyreProcessor::renderWithMidi (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    buffer.setNotClear();

    const int length = buffer.getNumSamples();
    int position = 0;

    for (const auto metadata : midiMessages)
    {
        // Each timestamp is clamped to the range position..length, so out-of-order or late events
        // never render a negative or overlong span. In a 256-sample block, an event stamped 300 is
        // handled at 256.
        const int time = juce::jlimit (position, length, metadata.samplePosition);
        advance (left, right, position, time - position);

        if (isWholeShortMessage (metadata.data, metadata.numBytes))
            midi (juce::MidiMessage (metadata.data, metadata.numBytes, (double) metadata.samplePosition));

        position = time;
    }

    advance (left, right, position, length - position);
}

//==============================================================================
void StarlyreProcessor::advance (float* left, float* right, int start, int count)
{
    int done = 0;
    while (done < count)
    {
        // The extra 0.5 matches the rounding below: a tick due at 1000.4 fires at clock 1000, and
        // one due at 1000.6 fires at 1001.
        if (nextRhythmTick >= 0.0 && nextRhythmTick <= (double) sampleClock + 0.5)
            tickRhythm();

        if (nextSweepSample >= 0 && nextSweepSample <= sampleClock)
            pluckSweepString();

        if (chordGateUntil >= 0 && chordGateUntil <= sampleClock)
        {
            setPad ({}, 0, false);
            chordGateUntil = -1;
        }

        if (highlightUntil >= 0 && highlightUntil <= sampleClock)
        {
            activeString.store (-1);
            highlightUntil = -1;
        }

        // Each slice ends at the nearest deadline and is at least one sample long, so the loop
        // always advances. Example: count 512, sampleClock 1000, nextSweepSample 1100 gives a
        // slice of 100.
        std::int64_t slice = count - done;
        const auto limitTo = [&] (std::int64_t due)
        {
            if (due >= 0)
                slice = std::min (slice, std::max (due - sampleClock, (std::int64_t) 1));
        };

        if (nextRhythmTick >= 0.0)
            limitTo ((std::int64_t) std::round (nextRhythmTick));
        limitTo (nextSweepSample);
        limitTo (chordGateUntil);
        limitTo (highlightUntil);

        synth.render (left, right, start + done, (int) slice, sound);
        sampleClock += slice;
        done += (int) slice;
    }
}

void StarlyreProcessor::pluckSweepString()
{
    strum (sweepString, chordVelocity);

    sweepString += sweepDirection;
    // Strings are plucked 0.026 s apart, which is floor(1146.6) = 1146 samples at 44100 Hz. The
    // sweep ends once the index passes either end.
    nextSweepSample = (sweepString >= 0 && sweepString <= starlyre::lastString)
                          ? sampleClock + (std::int64_t) std::floor (sampleRate * 0.026)
                          : -1;
}

std::array<int, 4> StarlyreProcessor::currentChordTones() const noexcept
{
    return starlyre::voiceChord (chordRoot, chordQuality);
}

int StarlyreProcessor::stringNoteFor (int string) const noexcept
{
    // The string's pitch comes from the current chord tones and the octave parameter.
    return starlyre::stringNote (currentChordTones(), string, integerValue (starlyre::parameters::octave));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new StarlyreProcessor(); }
