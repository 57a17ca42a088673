#pragma once

#include "engine/Synth.h"

#include <cstddef>
#include <cstdint>

namespace starlyre
{
/** How far, per sample, the engine's render may be from the plain reference render: -96 dBFS, half a step of a
    16-bit file. The engine's sines come from polynomials, the reference's from its table. */
constexpr double renderBound = 1.5e-5;

/** Read-only view of the engine's private state, for tests only. */
struct SynthProbe
{
    struct Chord
    {
        bool gate;
        int note;
        double increment, targetIncrement, phase, detunedPhase;
        float level;
    };

    struct Bass
    {
        bool active, released;
        float level, gain, declick;
    };

    struct Harp
    {
        bool active, released;
        std::uint64_t age;
        double increment, phase;
        float level, brightness, gain, panLeft, panRight, declickLeft, declickRight;
    };

    struct Drum
    {
        bool active, released;
        int instrument;
        std::uint64_t age;
        double phase1;
        float level, gain, sweep, click, noiseLow;
    };

    struct Coefficients
    {
        float smooth, chordAttack, chordRelease, glide, brightness, bassDecay, shortRelease, harpRelease, declick, bassBend,
            drumSweep, drumClick, dcPole;
    };

    static Chord chord (const Synth& s, int k)
    {
        const auto& v = s.chordVoices[(size_t) k];
        return { v.gate, v.note, v.increment, v.targetIncrement, v.phase, v.detunedPhase, v.level };
    }

    static Bass bass (const Synth& s, int k)
    {
        const auto& v = s.bassVoices[(size_t) k];
        return { v.active, v.released, v.level, v.gain, v.declick };
    }

    static Harp harp (const Synth& s, int k)
    {
        const auto& v = s.harpVoices[(size_t) k];
        return { v.active, v.released, v.age, v.increment, v.phase, v.level, v.brightness, v.gain, v.panLeft, v.panRight, v.declick[0], v.declick[1] };
    }

    static Drum drum (const Synth& s, int k)
    {
        const auto& v = s.drumVoices[(size_t) k];
        return { v.active, v.released, v.instrument, v.age, v.phase1, v.level, v.gain, v.sweep, v.click, v.noiseLow };
    }

    static Coefficients coefficients (const Synth& s)
    {
        return { s.smoothCoef,   s.chordAttackCoef, s.chordReleaseMul, s.glideCoef,    s.brightnessMul,
                 s.bassDecayMul, s.shortReleaseMul, s.harpReleaseMul,  s.declickMul,   s.bassBendMul,
                 s.drumSweepMul, s.drumClickMul,    s.dcPole };
    }

    /** The render loop written plainly, one sample and one voice at a time, for comparison. */
    static void referenceRender (Synth& s, float* left, float* right, int start, int count, const SoundSettings& settings);
    struct Reference;

    static double sampleRate (const Synth& s) { return s.sampleRate; }
    static std::size_t combLength (const Synth& s, int k) { return s.combs[(size_t) k].buffer.size(); }
    static std::size_t allpassLength (const Synth& s, int k) { return s.allpasses[(size_t) k].buffer.size(); }
    static float drumDecay (const Synth& s, int k) { return s.drumDecay[(size_t) k]; }
    static float noiseHighpass (const Synth& s, int k) { return s.noiseHighpassCoef[(size_t) k]; }
    static float noiseLowpass (const Synth& s, int k) { return s.noiseLowpassCoef[(size_t) k]; }
    static float smoothChordLevel (const Synth& s) { return s.smoothChordLevel; }
    static float smoothMaster (const Synth& s) { return s.smoothMaster; }
    static float smoothDrumLevel (const Synth& s) { return s.smoothDrumLevel; }
    static float voiceCrossfade (const Synth& s) { return s.voiceCrossfade; }
    static int voiceType (const Synth& s) { return s.voiceType; }
    static bool atRest (const Synth& s) { return s.atRest(); }
};
} // namespace starlyre
