// Chord selection, plucks and sweeps, and the queue that brings them from the editor.
#include "processor/PluginProcessor.h"

#include "engine/Chords.h"

#include <cmath>

// Out-of-range requests are dropped on the message thread, so handleUi never receives a root or
// type outside the tables.
void StarlyreProcessor::requestChord (int root, int type, bool pressed)
{
    if (root < 0 || root >= starlyre::rootCount || type < 0 || type >= starlyre::chordTypeCount)
        return;

    queueUiEvent ({ pressed ? UiEvent::ChordPress : UiEvent::ChordRelease, root, type, 0.8f, 0 });
}

void StarlyreProcessor::requestStrum (int string, float velocity)
{
    // NaN and infinity are rejected here because a clamp cannot catch NaN: every comparison with
    // NaN is false, so jlimit would return it unchanged.
    if (string < 0 || string > starlyre::lastString || ! std::isfinite (velocity))
        return;

    // The lower bound of 0.02 keeps every pluck audible.
    queueUiEvent ({ UiEvent::Strum, string, 0, juce::jlimit (0.02f, 1.0f, velocity), 0 });
}

void StarlyreProcessor::requestSweep (bool up) { queueUiEvent ({ UiEvent::Sweep, up ? 1 : 0, 0, 0.8f, 0 }); }

void StarlyreProcessor::queueUiEvent (const UiEvent& event)
{
    auto stamped = event;
    // Each event carries the generation current when it is queued. handleUi ignores it if
    // uiGeneration has changed by the time it is handled.
    stamped.generation = uiGeneration.load();

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    uiFifo.prepareToWrite (1, start1, size1, start2, size2);

    // The queue can hold at most uiQueueCapacity - 1 events, because AbstractFifo keeps one slot
    // empty.
    if (size1 != 1)
    {
        // A full queue means the audio thread has stalled or the editor is flooding it:
        // the next block stops everything rather than playing a partial sequence.
        uiOverflowed.store (true, std::memory_order_release);
        return;
    }

    uiEvents[(size_t) start1] = stamped;
    uiFifo.finishedWrite (1);
}

//==============================================================================
void StarlyreProcessor::handleUi (const UiEvent& event)
{
    if (event.generation != uiGeneration.load())
        return;

    switch (event.type)
    {
        case UiEvent::ChordPress:
            // padChord records which pad is down, so that releasing any other pad is ignored.
            // heldNote -1 with heldChannel 0 marks the pad, not a key, as the source of the chord.
            padChord = starlyre::chordCode (event.first, event.second);
            heldNote = -1;
            heldChannel = 0;
            chordOn (event.first, event.second, event.velocity);
            break;

        case UiEvent::ChordRelease:
            if (padChord != starlyre::chordCode (event.first, event.second))
                break;
            padChord = -1;
            // heldChannel 0 means no key has taken over since the pad press. With hold on, the
            // chord keeps sounding after the pad is released.
            if (heldChannel == 0 && ! isOn (starlyre::parameters::hold))
                resumeHeld();
            break;

        case UiEvent::Strum:
            strum (event.first, event.velocity);
            break;

        case UiEvent::Sweep:
            sweep (event.first != 0);
            break;

        default:
            break;
    }
}

void StarlyreProcessor::chordOn (int root, int type, float velocity)
{
    // The double modulo maps negative roots into range: with rootCount R, a root of -1 becomes R -
    // 1.
    chordRoot = ((root % starlyre::rootCount) + starlyre::rootCount) % starlyre::rootCount;
    chordQuality = juce::jlimit (0, starlyre::chordTypeCount - 1, type);
    chordVelocity = std::isfinite (velocity) ? juce::jlimit (0.02f, 1.0f, velocity) : 0.8f;
    // seenRoot and seenQuality follow these writes, so applySwitchChanges does not treat them as a
    // new change and call chordOn again.
    set ("root", (float) chordRoot, false);
    set ("quality", (float) chordQuality, false);
    seenRoot = chordRoot;
    seenQuality = chordQuality;
    chordSounding = true;
    activeRoot.store (chordRoot);
    activeQuality.store (chordQuality);
    soundChord (true);
    // Clearing the gate stops an earlier deadline in advance from cutting the new chord short.
    chordGateUntil = -1;

    if (isOn (starlyre::parameters::autoStrum))
    {
        sweepString = 0;
        sweepDirection = 1;
        nextSweepSample = sampleClock;
    }

    // The rhythm starts only if it is not already running, so changing chords keeps the beat.
    if (isOn (starlyre::parameters::rhythmOn) && nextRhythmTick < 0.0)
        startRhythm();
}

void StarlyreProcessor::chordOff()
{
    soundChord (false);
    chordSounding = false;
    chordGateUntil = -1;
    // Clearing nextSweepSample stops a sweep that is still running.
    nextSweepSample = -1;
}

void StarlyreProcessor::soundChord (bool on)
{
    if (on)
        setPad (currentChordTones(), 3, true);
    else
        setPad ({}, 0, false);
}

void StarlyreProcessor::restoreSustainedChord()
{
    soundChord (true);
    chordGateUntil = -1;
}

void StarlyreProcessor::resumeHeld()
{
    // The largest stamp picks the most recently pressed key still down; a stamp of 0 means the key
    // is up. Keys are indexed as (channel - 1) * 128 + key, so index 188 gives key 60 on channel
    // 2. The chord's quality is kept.
    int best = -1;
    for (int i = 0; i < keyCount; ++i)
        if (noteStamp[(size_t) i] > 0 && (best < 0 || noteStamp[(size_t) i] > noteStamp[(size_t) best]))
            best = i;

    if (best >= 0)
    {
        heldNote = best % 128;
        heldChannel = best / 128 + 1;
        chordOn (heldNote % starlyre::rootCount, chordQuality, noteVelocity[(size_t) best]);
        return;
    }

    // With no key down, a pad still pressed takes over; otherwise the chord stops.
    heldNote = -1;
    if (padChord >= 0)
    {
        heldChannel = 0;
        chordOn (starlyre::chordCodeRoot (padChord), starlyre::chordCodeType (padChord), 0.8f);
        return;
    }

    chordOff();
}

void StarlyreProcessor::applyHoldRelease()
{
    if (heldNote >= 0)
    {
        // A chord from a key survives hold being released while that key or its channel's sustain
        // pedal is down, and a pad chord survives while its pad is pressed.
        const bool keyDown = noteStamp[(size_t) keyIndex (heldChannel, heldNote)] != 0;
        if (keyDown || sustainDown[(size_t) (heldChannel - 1)])
            return;
    }
    else if (padChord >= 0)
    {
        return;
    }

    resumeHeld();
}

void StarlyreProcessor::strum (int string, float velocity)
{
    const int s = juce::jlimit (0, starlyre::lastString, string);
    playString (stringNoteFor (s), velocity);
    activeString.store (s);
    // The highlight lasts 0.16 s: at 48000 Hz that is 7680 samples, after which advance clears
    // activeString.
    highlightUntil = sampleClock + (std::int64_t) std::floor (sampleRate * 0.16);
    activeRoot.store (chordRoot);
    activeQuality.store (chordQuality);
}

void StarlyreProcessor::sweep (bool up)
{
    sweepDirection = up ? 1 : -1;
    // Up starts at string 0 and down starts at the last string. pluckSweepString plays the first
    // string on this very sample.
    sweepString = up ? 0 : starlyre::lastString;
    nextSweepSample = sampleClock;
}
