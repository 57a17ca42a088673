#include "engine/DspMath.h"
#include "engine/VectorKernels.h"
#include "engine/Synth.h"

#include <algorithm>

namespace starlyre
{
static_assert (kernels::chunkSize == 64, "a harp stretch holds one render chunk");

namespace
{
struct StringState
{
    double phase, partialPhase;
    float level, brightness;
    std::array<float, 2> declick;
};

struct StringRates
{
    double phase, partialPhase;
    float level, brightness, declick;
};

/** The per-sample recurrences of a string over a stretch. The variants leave out what cannot happen
    in it: flushes far from the flush limit, a declick that is zero, a second whole cycle of the partial. */
template <bool Flush, bool Declick, bool WidePartial>
void runEnvelopes (StringState& s, const StringRates& r, kernels::StringStretch& st, int count) noexcept
{
    const auto decay = [] (float x, float mul) { return Flush ? dsp::flushTiny (x * mul) : x * mul; };
    if (! Declick)
    {
        std::fill (st.declickLeft, st.declickLeft + count, 0.0f);
        std::fill (st.declickRight, st.declickRight + count, 0.0f);
    }
    for (int i = 0; i < count; ++i)
    {
        st.phase[i] = s.phase;
        st.partialPhase[i] = s.partialPhase;
        st.level[i] = s.level;
        st.brightness[i] = s.brightness;

        // Increments stay below 0.44, and 2.756 times that below 1.22: at most two whole cycles to remove.
        s.phase = dsp::wrapPhaseBelowTwo (s.phase + r.phase);
        s.partialPhase = dsp::wrapPhaseBelowTwo (s.partialPhase + r.partialPhase);
        if (WidePartial)
            s.partialPhase = dsp::wrapPhaseBelowTwo (s.partialPhase);
        s.level *= r.level;
        s.brightness = decay (s.brightness, r.brightness);
        if (Declick)
        {
            st.declickLeft[i] = s.declick[0];
            st.declickRight[i] = s.declick[1];
            s.declick[0] = decay (s.declick[0], r.declick);
            s.declick[1] = decay (s.declick[1], r.declick);
        }
    }
}

using EnvelopeRunner = void (*) (StringState&, const StringRates&, kernels::StringStretch&, int);

template <bool Flush, bool Declick>
EnvelopeRunner envelopeRunner (bool widePartial) noexcept
{
    return widePartial ? &runEnvelopes<Flush, Declick, true> : &runEnvelopes<Flush, Declick, false>;
}

template <bool Flush>
EnvelopeRunner envelopeRunner (bool declick, bool widePartial) noexcept
{
    return declick ? envelopeRunner<Flush, true> (widePartial) : envelopeRunner<Flush, false> (widePartial);
}
} // namespace

void Synth::renderHarpVoice (HarpVoice& voice, Chunk& chunk, int count, float sustainMul) const noexcept
{
    const double inc = voice.increment;
    const kernels::StringShape shape { dsp::harmonicFade (2, inc),
                                       dsp::harmonicFade (3, inc),
                                       dsp::harmonicFade (5, inc),
                                       dsp::harmonicFade (7, inc),
                                       (float) std::max (0.5 * (0.42 / inc - 1.0) - 0.5, 0.0),
                                       2.756 * inc < 0.4 ? 0.035f : 0.0f,
                                       voice.panLeft,
                                       voice.panRight };

    // The envelopes are recurrences: they run one sample at a time, exactly as the voice's own step,
    // and leave the expensive waveform to the vectorised mixer.
    kernels::StringStretch st;
    StringState state { voice.phase, voice.partialPhase, voice.level, voice.brightness, voice.declick };
    const StringRates rates { inc, 2.756 * inc, voice.released ? harpReleaseMul : sustainMul, brightnessMul, declickMul };
    // Far from the flush limit, the flushes cannot fire and drop out of the loop.
    const bool flush = ! dsp::clearOfFlush (state.brightness, brightnessFlushZone) || ! dsp::clearOfFlush (state.declick[0], declickFlushZone)
                       || ! dsp::clearOfFlush (state.declick[1], declickFlushZone);
    const bool declick = state.declick[0] != 0.0f || state.declick[1] != 0.0f;
    const bool widePartial = rates.partialPhase >= 1.0;
    const auto run = flush ? envelopeRunner<true> (declick, widePartial) : envelopeRunner<false> (declick, widePartial);
    run (state, rates, st, count);

    // The attack ramp lasts 1.8 ms from the pluck.
    std::uint64_t age = voice.age;
    for (int i = 0; i < count; ++i)
        st.attack[i] = 1.0f;
    for (int i = 0; i < count; ++i)
    {
        const auto attack = (float) std::min ((double) (age + (std::uint64_t) i) * inverseSampleRate / 0.0018, 1.0);
        if (attack >= 1.0f)
            break;
        st.attack[i] = attack;
    }
    age += (std::uint64_t) count;

    // The voice falls idle after the first sample that leaves it below -100 dB and without a declick.
    // Levels only fall, so that happens within this stretch exactly when it holds at its end.
    bool finished = false;
    int produced = count;
    if (state.level < 1.0e-5f && std::abs (state.declick[0]) + std::abs (state.declick[1]) < 1.0e-5f)
    {
        finished = true;
        for (int i = 0; i + 1 < count; ++i)
            if (st.level[i + 1] < 1.0e-5f && std::abs (st.declickLeft[i + 1]) + std::abs (st.declickRight[i + 1]) < 1.0e-5f)
            {
                produced = i + 1;
                break;
            }
    }

    // Silent, finite padding up to a whole number of vector lanes.
    const int padded = (produced + kernels::lanes - 1) / kernels::lanes * kernels::lanes;
    for (int i = produced; i < padded; ++i)
        st.phase[i] = st.partialPhase[i] = 0.0;
    for (int i = produced; i < padded; ++i)
        st.level[i] = st.attack[i] = st.brightness[i] = st.declickLeft[i] = st.declickRight[i] = 0.0f;

    const auto mix = wideKernels ? kernels::avx2Mixer (voiceType, previousVoiceType, chunk.crossfading)
                                 : kernels::portableMixer (voiceType, previousVoiceType, chunk.crossfading);
    mix ({ st,
           shape,
           { sineTable.data(), sineStep.data(), sinePairs.data() },
           voice.gain,
           chunk.tone.data(),
           chunk.harpLevel.data(),
           chunk.crossfade.data(),
           chunk.left.data(),
           chunk.right.data(),
           padded });

    if (finished)
    {
        voice = {};
        return;
    }
    const float last = st.out[produced - 1];
    voice.lastOut = { last * shape.panLeft, last * shape.panRight };
    voice.phase = state.phase;
    voice.partialPhase = state.partialPhase;
    voice.level = state.level;
    voice.brightness = state.brightness;
    voice.declick = state.declick;
    voice.age = age;
}
} // namespace starlyre
