#include "engine/DrumKit.h"
#include "engine/DspMath.h"
#include "engine/Synth.h"

namespace starlyre
{
namespace
{
/** What one percussion voice needs besides its own record, fixed over a stretch. */
struct DrumContext
{
    const float* sineTable;
    bool flush; // the click or the declick may reach the flush limit in this stretch
    float highpass, lowpass, decayMul, sweepMul, clickMul, declickMul;
    double pitchStep;
    std::uint64_t firstBurst, secondBurst;
    float toLeft, toRight;
};

/** One sample of instrument I before its velocity gain, given the voice's noise value; advances filters and phases. */
template <int I>
inline float percussionSample (Synth::DrumVoice& v, float n, const DrumContext& c) noexcept
{
    v.noiseLow += c.highpass * (n - v.noiseLow);
    const float hp = n - v.noiseLow;
    v.noiseBand += c.lowpass * (hp - v.noiseBand);
    const float bp = v.noiseBand;
    const float env = v.level;
    const auto sine = [&c] (double phase) { return dsp::sineAtNonNegative (c.sineTable, phase); };

    float sample = 0.0f;
    if constexpr (I == drumkit::kick)
        sample = (1.12f * sine (v.phase1) + 0.055f * v.sweep * bp) * env;
    else if constexpr (I == drumkit::snare)
        sample = (0.93f * bp + 0.32f * sine (v.phase1) + 0.11f * sine (v.phase2)) * env;
    else if constexpr (I == drumkit::closedHat || I == drumkit::openHat)
        sample = (0.53f * bp + 0.25f * sine (v.phase1) * sine (v.phase2) * sine (v.phase3)) * env;
    else if constexpr (I == drumkit::rim)
        sample = (0.58f * sine (v.phase1) + 0.29f * sine (v.phase2) + 0.07f * bp) * env;
    else if constexpr (I == drumkit::clap)
    {
        if (v.age == c.firstBurst || v.age == c.secondBurst)
            v.click = 1.0f;
        sample = bp * (0.7f * v.click + 0.42f * env);
        if (v.released)
            sample *= env;
    }
    else if constexpr (I == drumkit::tom)
        sample = (0.84f * sine (v.phase1) + 0.11f * sine (v.phase2)) * env;
    else
        sample = 0.77f * bp * env;

    if constexpr (I != drumkit::clap && I != drumkit::shaker)
    {
        const auto f = drumkit::oscillatorFrequencies (I, v.sweep);
        v.phase1 = dsp::wrapPhase (v.phase1 + f[0] * c.pitchStep);
        v.phase2 = dsp::wrapPhase (v.phase2 + f[1] * c.pitchStep);
        v.phase3 = dsp::wrapPhase (v.phase3 + f[2] * c.pitchStep);
    }
    return sample;
}

template <int I, bool Flush>
void runDrum (Synth::DrumVoice& record, const float* noise, const float* drumLevel, float* left, float* right, int produced, const DrumContext& c) noexcept
{
    auto v = record; // a local copy stays in registers: the mix buffers cannot alias it
    for (int i = 0; i < produced; ++i)
    {
        const float s = percussionSample<I> (v, noise[i], c) * v.gain;
        v.lastOut = s;
        const float t = (s + v.declick) * drumLevel[i];
        left[i] += t * c.toLeft;
        right[i] += t * c.toRight;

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
    record = v;
}

using DrumRunner = void (*) (Synth::DrumVoice&, const float*, const float*, float*, float*, int, const DrumContext&);
template <int I>
void runDrum (Synth::DrumVoice& v, const float* noise, const float* drumLevel, float* left, float* right, int produced, const DrumContext& c) noexcept
{
    if (c.flush)
        runDrum<I, true> (v, noise, drumLevel, left, right, produced, c);
    else
        runDrum<I, false> (v, noise, drumLevel, left, right, produced, c);
}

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
        if (level < 1.0e-5f && std::abs (declick) < 1.0e-5f)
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
        produced[v] = voice.level * chunkDecay > 2.0e-5f ? count : soundingSamples (voice, decayMul, declickMul, count);
        longest = std::max (longest, produced[v]);
    }
    if (longest == 0)
        return;

    // The one noise sequence is dealt out sample by sample in voice order, as if the voices ran in turn.
    float noise[16][chunkSize];
    for (int i = 0; i < longest; ++i)
        for (size_t v = 0; v < drumVoices.size(); ++v)
            if (i < produced[v])
            {
                noiseState = dsp::nextNoiseState (noiseState);
                noise[v][i] = dsp::noiseValue (noiseState);
            }

    for (size_t v = 0; v < drumVoices.size(); ++v)
    {
        if (produced[v] == 0)
            continue;
        auto& voice = drumVoices[v];
        const auto k = (size_t) voice.instrument;
        const float pan = drumkit::shapes[k].pan;
        const bool flush = ! dsp::clearOfFlush (voice.click, clickFlushZone) || ! dsp::clearOfFlush (voice.declick, declickFlushZone);
        const DrumContext context { sineTable.data(),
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
        if (produced[v] < count || (voice.level < 1.0e-5f && std::abs (voice.declick) < 1.0e-5f))
            voice = {};
    }
}
} // namespace starlyre
