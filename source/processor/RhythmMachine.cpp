// One step of the rhythm machine: drums, automatic bass and chord stabs.
#include "processor/PluginProcessor.h"

#include "engine/DrumKit.h"
#include "processor/RhythmPatterns.h"

#include <algorithm>
#include <cmath>

// Makes the first step due at the current sample, starting from step 0.
void StarlyreProcessor::startRhythm() noexcept
{
    nextRhythmTick = (double) sampleClock;
    rhythmStep = 0;
}

void StarlyreProcessor::tickRhythm()
{
    const int pattern = integerValue (starlyre::parameters::rhythm);
    const auto hit = starlyre::rhythmHit (pattern, rhythmStep);

    namespace drumkit = starlyre::drumkit;
    // Bit i of the step's drums plays instrument i; hats and shaker play at 0.6, the rest at 0.9.
    for (int instrument = 0; instrument < drumkit::count; ++instrument)
        if ((hit.drums >> instrument) & 1u)
            playDrum (instrument, instrument == drumkit::closedHat || instrument == drumkit::shaker ? 0.6f : 0.9f);

    activeStep.store (rhythmStep);

    // At 48000 Hz and 120 BPM this gives 24000 samples.
    const double samplesPerBeat = sampleRate * 60.0 / tempo;

    if (chordSounding && isOn (starlyre::parameters::autoBass))
    {
        if (hit.bassTone != 0)
        {
            // A root chord of 7 gives a fifth of 43 + 7 = 50, which drops an octave to 38.
            int note = (hit.bassTone == 1 ? 36 : 43) + chordRoot;
            if (note > 47)
                note -= 12;
            playBass (note, chordVelocity);
        }

        if (hit.chordStab || rhythmStep == 0)
        {
            soundChord (true);
            chordGateUntil = sampleClock + (std::int64_t) std::floor (samplesPerBeat * 0.32);
        }
    }

    // At least one sample, so the next tick always lies ahead.
    nextRhythmTick += std::max (samplesPerBeat * starlyre::rhythmStepBeats (pattern, rhythmStep), 1.0);
    rhythmStep = (rhythmStep + 1) % starlyre::rhythmCycleLength (pattern);
}
