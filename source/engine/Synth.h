#pragma once

#include "engine/ControlTargets.h"
#include "engine/DspMath.h"
#include "engine/SoundSettings.h"
#include "engine/VectorKernels.h"

#include <array>
#include <cstdint>
#include <vector>

namespace starlyre
{
/** Which build of the engine's vector kernels prepare picks: the fastest this processor runs, or the one
    built for every machine (for comparing the two). */
enum class KernelChoice
{
    fastest,
    portable
};

/** The whole sound engine. Only prepare() allocates. */
class Synth
{
public:
    static constexpr int harpVoiceCount = kernels::StringBank::capacity; // a lane for every harp voice
    /** How long a hard stop takes to fade the sound out: short enough to feel instant, long enough not to click. */
    static constexpr double stopFadeSeconds = 0.005;
    /** How long a bass note takes to decay by 60 dB. */
    static constexpr double bassDecaySeconds = 0.75;

    Synth() = default;

    void prepare (double sampleRate, int blockSize, KernelChoice choice = KernelChoice::fastest);
    void allOff (bool hard);
    void setChord (const std::array<int, 4>& notes, int count, bool on);
    void bass (int note, float velocity);
    /** Plucks a string; returns the harp voice it took (a busy one when all ring, which ends the
        string that voice was playing), or -1 when nothing was plucked. */
    int harp (int note, float velocity);
    void drum (int instrument, float velocity);
    void render (float* left, float* right, int start, int count, const SoundSettings& settings);

    struct HarpVoice
    {
        bool active = false;
        bool released = false;
        std::uint64_t age = 0;
        double increment = 0.01;
        double phase = 0.0;
        double partialPhase = 0.0;
        float level = 1.0f;
        float brightness = 1.0f;
        float gain = 0.0f;
        float panLeft = 0.7071f;
        float panRight = 0.7071f;
        std::array<float, 2> lastOut {};
        std::array<float, 2> declick {};
    };

    struct DrumVoice
    {
        bool active = false;
        bool released = false;
        std::int32_t instrument = 0;
        std::uint64_t age = 0;
        double phase1 = 0.0;
        double phase2 = 0.0;
        double phase3 = 0.0;
        float level = 1.0f;
        float gain = 0.0f;
        float sweep = 1.0f;
        float click = 1.0f;
        float noiseLow = 0.0f;
        float noiseBand = 0.0f;
        float lastOut = 0.0f;
        float declick = 0.0f;
    };

private:
    struct ChordVoice
    {
        bool gate = false;
        std::int32_t note = -1;
        double increment = 0.01;
        double targetIncrement = 0.01;
        double phase = 0.0;
        double detunedPhase = 0.0;
        float level = 0.0f;
    };

    struct BassVoice
    {
        bool active = false;
        bool released = false;
        std::uint64_t age = 0;
        double increment = 0.01;
        double phase = 0.0;
        float level = 0.0f;
        float gain = 0.0f;
        float bend = 1.0f;
        float lastOut = 0.0f;
        float declick = 0.0f;
    };

    struct DelayLine
    {
        std::vector<float> buffer;
        std::uint64_t position = 0;

        void advance (int samples) noexcept { position = (position + (std::uint64_t) samples) % buffer.size(); }
    };

    /** Per-sample values shared by every voice over one stretch of at most chunkSize samples.
        Render runs the voices one at a time over such stretches, each summing into left and right
        in the same order as a sample-by-sample loop would. */
    static constexpr int chunkSize = 64;
    struct Chunk
    {
        alignas (32) std::array<float, chunkSize> tone;
        alignas (32) std::array<float, chunkSize> harpLevel;
        alignas (32) std::array<float, chunkSize> chordLevel;
        alignas (32) std::array<float, chunkSize> drumLevel;
        alignas (32) std::array<float, chunkSize> bassLevel;
        alignas (32) std::array<float, chunkSize> space;
        alignas (32) std::array<float, chunkSize> master;
        alignas (32) std::array<float, chunkSize> crossfade;
        alignas (32) std::array<float, chunkSize> left;
        alignas (32) std::array<float, chunkSize> right;
        bool crossfading;
    };

    /** Today's hard stop: every voice and the ambience cleared at once. */
    void clear() noexcept;
    /** Renders the sound as it would go on over the stop's fade into the stop tail, faded out, leaving the
        controls as they were. */
    void fadeOutCurrentSound() noexcept;
    int addStopTail (float* left, float* right, int start, int count) noexcept;
    static void limitStopTailOverlap (float* left, float* right, int start, int count) noexcept;
    void renderSound (float* left, float* right, int start, int count, const ControlTargets& targets) noexcept;
    bool controlsSettled (const ControlTargets& targets) const noexcept;
    void stepControls (const ControlTargets& targets) noexcept;
    void advanceControls (const ControlTargets& targets, Chunk& chunk, int count) noexcept;
    /** True when rendering would only add zeros and change nothing but the delay positions and the control
        glides: no voice sounds and the ambience holds nothing but exact zeros. */
    bool atRest() const noexcept;
    /** What rendering count samples at rest does, without the arithmetic on zeros. */
    void rest (const ControlTargets& targets, int count) noexcept;
    void renderHarpVoices (Chunk& chunk, int count, float sustainMul) noexcept;
    void renderChordVoice (int index, Chunk& chunk, int count) noexcept;
    void renderBassVoice (BassVoice& voice, Chunk& chunk, int count) noexcept;
    void renderDrumVoices (Chunk& chunk, int count) noexcept;
    void mixOut (const Chunk& chunk, int count, float* left, float* right, int offset) noexcept;
    /** The six combs over a chunk; leaves the even combs' sum in sums[0], the odd ones' in sums[1]. Watching,
        returns the bits of every value written ORed together (zero when only zeros went in). */
    std::uint32_t runCombs (const float* send, float (&sums)[2][chunkSize], int count, bool watch) noexcept;
    /** One allpass over a chunk, in place; returns the written bits ORed together. */
    std::uint32_t runAllpass (DelayLine& line, float* signal, int count) noexcept;
    void masterStage (const Chunk& chunk, const float (&inner)[2][chunkSize], int count, float* left, float* right, int offset) noexcept;

    std::array<HarpVoice, harpVoiceCount> harpVoices {};
    /** What stays fixed for a harp voice's note, worked out once at its pluck for every stretch it rings. */
    struct StringShape
    {
        double partialIncrement = 0.0;
        float fade2 = 0.0f, fade3 = 0.0f, fade5 = 0.0f, fade7 = 0.0f;
        float glassLimit = 0.0f, partialGain = 0.0f;
    };
    std::array<StringShape, harpVoiceCount> harpShapes {};
    std::array<ChordVoice, 4> chordVoices {};
    std::array<BassVoice, 4> bassVoices {};
    std::array<DrumVoice, 16> drumVoices {};
    std::array<float, 4097> sineTable {};
    alignas (8) std::array<float, 8192> sinePairs {}; // entry and step to the next, one gathered 8-byte read each
    std::array<DelayLine, 6> combs;
    std::array<DelayLine, 2> allpasses;
    std::array<float, 6> combDamp {};
    std::array<float, 6> combFeedback {};
    std::array<float, 8> drumDecay {};
    std::array<float, 8> noiseHighpassCoef {};
    std::array<float, 8> noiseLowpassCoef {};
    double sampleRate = 48000.0;
    double inverseSampleRate = 1.0 / 48000.0;

    float smoothTone = 0.5f;
    float smoothHarpLevel = 0.65f;
    float smoothChordLevel = 0.3f;
    float smoothDrumLevel = 0.35f;
    float smoothBassLevel = 0.32f;
    float smoothSpace = 0.15f;
    float smoothMaster = 0.25118864f;

    float smoothCoef = 0.0f;
    float chordAttackCoef = 0.0f;
    float chordReleaseMul = 0.0f;
    float glideCoef = 0.0f;
    float brightnessMul = 0.0f;
    float bassDecayMul = 0.0f;
    float shortReleaseMul = 0.0f;
    float harpReleaseMul = 0.0f;
    float declickMul = 0.0f;
    float bassBendMul = 0.0f;
    float drumSweepMul = 0.0f;
    float drumClickMul = 0.0f;
    float dcPole = 0.0f;

    float clipCentringCoef = 0.0f;
    std::array<dsp::ClipCentring, 2> clipCentring {};

    /** The faded sound of the last hard stop, added to the output sample by sample until it is used up. */
    struct StopTail
    {
        std::vector<float> left, right;
        int position = 0, end = 0;
    };
    StopTail stopTail;
    std::vector<float> stopFadeGain; // a half cosine from 1 to 0 over the fade
    int stopFadeLength = 1;

    std::array<float, 2> dcOut {};
    std::array<float, 2> dcIn {};
    float ambienceInputLow = 0.0f;
    // Samples since anything but zero went into the ambience's delay lines: once that spans the
    // longest line, every line holds only zeros.
    std::uint64_t ambienceZeroRun = 0;
    std::uint64_t longestDelay = 0;

    std::int32_t voiceType = 0;
    std::int32_t previousVoiceType = 0;
    float voiceCrossfade = 1.0f;

    // Derived in prepare for the percussion voices.
    double drumPitchStep = 1.0 / 48000.0;
    std::array<std::uint64_t, 2> clapBurstAges {};
    const kernels::KernelSet* kernelSet = &kernels::portableKernels(); // chosen by prepare
    // Magnitudes above which a decaying value cannot reach the flush limit within one chunk.
    float brightnessFlushZone = 1.0f;
    float declickFlushZone = 1.0f;
    float clickFlushZone = 1.0f;
    // Percussion decay over a whole chunk.
    std::array<float, 8> drumDecayChunkMul {};
    float shortReleaseChunkMul = 0.0f;
    float harpReleaseChunkMul = 0.0f;
    // The settings of the last render call and the targets derived from them, kept while they stay.
    SoundSettings lastSettings {};
    ControlTargets lastTargets {};
    float sustainChunkMul = 0.0f; // lastTargets.sustainMul over a whole chunk
    bool targetsKnown = false;

    std::uint32_t noiseState = 0x53746172u;
    bool prepared = false;
    bool smoothingPrimed = false;

    friend struct SynthProbe;
};
} // namespace starlyre
