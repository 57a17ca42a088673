#include "engine/DrumKit.h"
#include "engine/DspMath.h"
#include "engine/VectorKernels.h"
#include "engine/Synth.h"

namespace starlyre
{
namespace
{
constexpr int lanes = kernels::lanes;

/** What one percussion voice needs besides its own record, fixed over a stretch. */
struct DrumContext
{
    kernels::SineTables sine;
    kernels::TableReader read;
    bool flush; // the click or the declick may reach the flush limit in this stretch
    float highpass, lowpass, decayMul, sweepMul, clickMul, declickMul;
    double pitchStep;
    std::uint64_t firstBurst, secondBurst;
    float toLeft, toRight;
};

/** Number of oscillators instrument I plays. */
template <int I>
constexpr int oscillatorCount = I == drumkit::closedHat || I == drumkit::openHat ? 3
                                : I == drumkit::kick                            ? 1
                                : I == drumkit::clap || I == drumkit::shaker    ? 0
                                                                                : 2;

/** Per-sample values of one voice over a stretch, collected before its table reads. */
struct DrumStretch
{
    alignas (32) double phases[3][kernels::chunkSize];
    alignas (32) float reads[3][kernels::chunkSize];
    alignas (32) float band[kernels::chunkSize]; // the band-passed noise
    alignas (32) float level[kernels::chunkSize];
    alignas (32) float sweep[kernels::chunkSize];
    alignas (32) float click[kernels::chunkSize];
    alignas (32) float declick[kernels::chunkSize];
};

/** The sample of instrument I before its velocity gain (percussionSample), from the stretch's values. */
template <int I>
inline float percussionSample (const DrumStretch& st, int i, bool released) noexcept
{
    const float bp = st.band[i];
    const float env = st.level[i];
    if constexpr (I == drumkit::kick)
        return (1.12f * st.reads[0][i] + 0.055f * st.sweep[i] * bp) * env;
    else if constexpr (I == drumkit::snare)
        return (0.93f * bp + 0.32f * st.reads[0][i] + 0.11f * st.reads[1][i]) * env;
    else if constexpr (I == drumkit::closedHat || I == drumkit::openHat)
        return (0.53f * bp + 0.25f * st.reads[0][i] * st.reads[1][i] * st.reads[2][i]) * env;
    else if constexpr (I == drumkit::rim)
        return (0.58f * st.reads[0][i] + 0.29f * st.reads[1][i] + 0.07f * bp) * env;
    else if constexpr (I == drumkit::clap)
    {
        const float sample = bp * (0.7f * st.click[i] + 0.42f * env);
        return released ? sample * env : sample;
    }
    else if constexpr (I == drumkit::tom)
        return (0.84f * st.reads[0][i] + 0.11f * st.reads[1][i]) * env;
    else
        return 0.77f * bp * env;
}

/** Adds a voice's samples into left and right; returns the last one before the percussion level. The arrays
    do not alias: saying so lets the loop vectorise. */
template <int I>
float mixDrum (const DrumStretch& st, bool released, float gain, const float* __restrict drumLevel, float* __restrict left,
               float* __restrict right, int produced, float toLeft, float toRight) noexcept
{
    for (int i = 0; i < produced; ++i)
    {
        const float t = (percussionSample<I> (st, i, released) * gain + st.declick[i]) * drumLevel[i];
        left[i] += t * toLeft;
        right[i] += t * toRight;
    }
    return percussionSample<I> (st, produced - 1, released) * gain;
}

/** Runs one voice of instrument I over `produced` samples. Its recurrences (noise filters, envelopes,
    phases) go one sample at a time, exactly as the voice's own step; the table reads go as a batch. */
template <int I, bool Flush>
void runDrum (Synth::DrumVoice& record, const float* noise, const float* drumLevel, float* left, float* right, int produced, const DrumContext& c) noexcept
{
    auto v = record; // a local copy stays in registers: the buffers below cannot alias it
    DrumStretch st;
    for (int i = 0; i < produced; ++i)
    {
        v.noiseLow += c.highpass * (noise[i] - v.noiseLow);
        const float hp = noise[i] - v.noiseLow;
        v.noiseBand += c.lowpass * (hp - v.noiseBand);
        st.band[i] = v.noiseBand;
        st.level[i] = v.level;
        st.sweep[i] = v.sweep;
        if constexpr (I == drumkit::clap)
        {
            if (v.age == c.firstBurst || v.age == c.secondBurst)
                v.click = 1.0f;
            st.click[i] = v.click;
        }
        st.declick[i] = v.declick;

        if constexpr (oscillatorCount<I> > 0)
        {
            const auto f = drumkit::oscillatorFrequencies (I, v.sweep);
            double* const phases[3] { &v.phase1, &v.phase2, &v.phase3 };
            for (int k = 0; k < oscillatorCount<I>; ++k)
            {
                st.phases[k][i] = *phases[k];
                // Below 0.4 of the sample rate an oscillator advances less than half a cycle a sample.
                *phases[k] = dsp::wrapPhaseBelowTwo (*phases[k] + f[(size_t) k] * c.pitchStep);
            }
        }

        v.level *= c.decayMul;
        v.sweep *= c.sweepMul;
        if constexpr (Flush)
        {
            v.click = dsp::flushTiny (v.click * c.clickMul);
            v.declick = dsp::flushTiny (v.declick * c.declickMul);
        }
        else
        {
            v.click *= c.clickMul;
            v.declick *= c.declickMul;
        }
        ++v.age;
    }

    const int padded = (produced + lanes - 1) / lanes * lanes;
    for (int k = 0; k < oscillatorCount<I>; ++k)
    {
        std::fill (st.phases[k] + produced, st.phases[k] + padded, 0.0);
        c.read (c.sine, st.phases[k], 4096.0, st.reads[k], padded);
    }

    v.lastOut = mixDrum<I> (st, v.released, v.gain, drumLevel, left, right, produced, c.toLeft, c.toRight);
    record = v;
}

template <int I>
void runDrum (Synth::DrumVoice& v, const float* noise, const float* drumLevel, float* left, float* right, int produced, const DrumContext& c) noexcept
{
    if (c.flush)
        runDrum<I, true> (v, noise, drumLevel, left, right, produced, c);
    else
        runDrum<I, false> (v, noise, drumLevel, left, right, produced, c);
}

using DrumRunner = void (*) (Synth::DrumVoice&, const float*, const float*, float*, float*, int, const DrumContext&);

constexpr DrumRunner drumRunners[drumkit::count] { &runDrum<0>, &runDrum<1>, &runDrum<2>, &runDrum<3>,
                                                   &runDrum<4>, &runDrum<5>, &runDrum<6>, &runDrum<7> };

/** How many samples of the stretch a voice sounds before it falls silent (its envelopes need no noise). */
int soundingSamples (const Synth::DrumVoice& v, float decayMul, float declickMul, int count) noexcept
{
    float level = v.level;
    float declick = v.declick;
    for (int i = 0; i < count; ++i)
    {
        level *= decayMul;
        declick = dsp::flushTiny (declick * declickMul);
        if (level < kernels::idleLevel && std::abs (declick) < kernels::idleLevel)
            return i + 1;
    }
    return count;
}
} // namespace

void Synth::renderDrumVoices (Chunk& chunk, int count) noexcept
{
    std::array<int, 16> produced {};
    int longest = 0;
    for (size_t v = 0; v < drumVoices.size(); ++v)
    {
        const auto& voice = drumVoices[v];
        if (! voice.active)
            continue;
        const auto k = (size_t) voice.instrument;
        const float decayMul = voice.released ? shortReleaseMul : drumDecay[k];
        const float chunkDecay = voice.released ? shortReleaseChunkMul : drumDecayChunkMul[k];
        // Clearly above -100 dB for the whole stretch: no need to walk it.
        produced[v] = voice.level * chunkDecay > 2.0f * kernels::idleLevel ? count : soundingSamples (voice, decayMul, declickMul, count);
        longest = std::max (longest, produced[v]);
    }
    if (longest == 0)
        return;

    // The one noise sequence is dealt out sample by sample in voice order, as if the voices ran in turn.
    std::array<size_t, 16> sounding {};
    int voices = 0;
    for (size_t v = 0; v < drumVoices.size(); ++v)
        if (produced[v] > 0)
            sounding[(size_t) voices++] = v;
    float noise[16][chunkSize];
    std::uint32_t state = noiseState;
    for (int i = 0; i < longest; ++i)
        for (int k = 0; k < voices; ++k)
            if (const auto v = sounding[(size_t) k]; i < produced[v])
            {
                state = dsp::nextNoiseState (state);
                noise[v][i] = dsp::noiseValue (state);
            }
    noiseState = state;

    for (size_t v = 0; v < drumVoices.size(); ++v)
    {
        if (produced[v] == 0)
            continue;
        auto& voice = drumVoices[v];
        const auto k = (size_t) voice.instrument;
        const float pan = drumkit::shapes[k].pan;
        const bool flush = ! dsp::clearOfFlush (voice.click, clickFlushZone) || ! dsp::clearOfFlush (voice.declick, declickFlushZone);
        const DrumContext context { { sinePairs.data() },
                                    kernelSet->read,
                                    flush,
                                    noiseHighpassCoef[k],
                                    noiseLowpassCoef[k],
                                    voice.released ? shortReleaseMul : drumDecay[k],
                                    drumSweepMul,
                                    drumClickMul,
                                    declickMul,
                                    drumPitchStep,
                                    clapBurstAges[0],
                                    clapBurstAges[1],
                                    0.7071f - 0.35f * pan,
                                    0.7071f + 0.35f * pan };
        drumRunners[k](voice, noise[v], chunk.drumLevel.data(), chunk.left.data(), chunk.right.data(), produced[v], context);
        if (produced[v] < count || (voice.level < kernels::idleLevel && std::abs (voice.declick) < kernels::idleLevel))
            voice = {};
    }
}
} // namespace starlyre
