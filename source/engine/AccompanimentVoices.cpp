#include "engine/DspMath.h"
#include "engine/VectorKernels.h"
#include "engine/Synth.h"

namespace starlyre
{
namespace
{
constexpr std::array<float, 4> chordPans { -0.27f, 0.14f, -0.12f, 0.27f };
constexpr int lanes = kernels::lanes;

int paddedLength (int count) noexcept
{
    return (count + lanes - 1) / lanes * lanes;
}

/** A chord voice's samples from its table reads, added into left and right. Without branches, so that the
    loop vectorises: a silent sample (level 0) or a faded-out harmonic (fade 0) adds a zero, which changes no
    sum. The parameters do not alias; saying so lets the compiler vectorise without checking. */
void mixChord (const float* __restrict x,
               const float* __restrict detuned,
               const float* __restrict x2,
               const float* __restrict x3,
               const float* __restrict level,
               const float* __restrict fade2,
               const float* __restrict fade3,
               const float* __restrict tone,
               const float* __restrict chordLevel,
               float* __restrict left,
               float* __restrict right,
               int count,
               float toLeft,
               float toRight) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        float s = 0.83f * x[i] + 0.13f * detuned[i];
        s += (0.025f + 0.055f * tone[i]) * fade2[i] * x2[i];
        s += 0.035f * tone[i] * fade3[i] * x3[i];
        const float out = s * level[i] * chordLevel[i] * 0.55f;
        left[i] += out * toLeft;
        right[i] += out * toRight;
    }
}
/** A bass voice's samples from its table reads (the second harmonic's only while it sounds), added into left
    and right; returns the last one before the bass level. The arrays do not alias: saying so lets the loops
    vectorise. */
float mixBass (const float* __restrict x,
               const float* __restrict x2,
               float fade2,
               const float* __restrict level,
               const float* __restrict attack,
               const float* __restrict declick,
               float gain,
               const float* __restrict bassLevel,
               float* __restrict left,
               float* __restrict right,
               int count) noexcept
{
    alignas (32) float out[kernels::chunkSize];
    for (int i = 0; i < count; ++i)
        out[i] = x[i];
    if (x2 != nullptr)
        for (int i = 0; i < count; ++i)
            out[i] += 0.115f * fade2 * x2[i];
    for (int i = 0; i < count; ++i)
    {
        out[i] = out[i] * level[i] * gain * attack[i] * 0.92f;
        const float sent = (out[i] + declick[i]) * bassLevel[i] * 0.7071f;
        left[i] += sent;
        right[i] += sent;
    }
    return out[count - 1];
}
} // namespace

// Each voice runs its recurrences one sample at a time, exactly as its own per-sample step would,
// collecting the phases it reads the table at; the table reads then run as one vectorised batch.

void Synth::renderChordVoice (int index, Chunk& chunk, int count) noexcept
{
    if (! chordVoices[(size_t) index].gate && chordVoices[(size_t) index].level == 0.0f)
        return;

    // A local copy stays in registers: the buffers below cannot alias it.
    auto voice = chordVoices[(size_t) index];
    alignas (32) double phase[chunkSize];
    alignas (32) double detuned[chunkSize];
    alignas (32) float reads[4][chunkSize];
    alignas (32) float level[chunkSize];
    alignas (32) float fade2[chunkSize];
    alignas (32) float fade3[chunkSize];
    const double glide = glideCoef;

    // At pitch the glide changes nothing any more, and the harmonic fades stay as they are; held at full
    // level, neither does the attack.
    const bool atPitch = voice.increment + (voice.targetIncrement - voice.increment) * glide == voice.increment;
    const bool held = voice.gate && voice.level >= 1.0e-6f && voice.level + (1.0f - voice.level) * chordAttackCoef == voice.level;
    const auto sound = [&voice, &phase, &detuned, &level] (int i) {
        level[i] = voice.level;
        phase[i] = voice.phase;
        detuned[i] = voice.detunedPhase;
        // Increments stay below 0.44 (1.0011 times that below 0.45): at most one whole cycle to remove.
        voice.phase = dsp::wrapPhaseBelowTwo (voice.phase + voice.increment);
        voice.detunedPhase = dsp::wrapPhaseBelowTwo (voice.detunedPhase + 1.0011 * voice.increment);
    };

    int last = count;
    if (atPitch)
    {
        std::fill (fade2, fade2 + count, dsp::harmonicFade (2, voice.increment));
        std::fill (fade3, fade3 + count, dsp::harmonicFade (3, voice.increment));
    }
    for (int i = 0; held && atPitch && i < count; ++i)
        sound (i);

    for (int i = 0; ! (held && atPitch) && i < count; ++i)
    {
        if (voice.gate)
            voice.level += (1.0f - voice.level) * chordAttackCoef;
        else
            voice.level *= chordReleaseMul;
        if (voice.level < 1.0e-6f)
        {
            // Silent: nothing to add, and the phases stand still until the gate opens again.
            voice.level = 0.0f;
            level[i] = fade2[i] = fade3[i] = 0.0f;
            phase[i] = detuned[i] = 0.0;
            if (! voice.gate)
            {
                last = i + 1;
                break;
            }
            continue;
        }

        if (! atPitch)
        {
            voice.increment += (voice.targetIncrement - voice.increment) * glide;
            fade2[i] = dsp::harmonicFade (2, voice.increment);
            fade3[i] = dsp::harmonicFade (3, voice.increment);
        }
        sound (i);
    }
    chordVoices[(size_t) index] = voice;

    const int padded = paddedLength (last);
    std::fill (phase + last, phase + padded, 0.0);
    std::fill (detuned + last, detuned + padded, 0.0);
    const auto read = kernelSet->read;
    const kernels::SineTables sine { sinePairs.data() };
    // Scaling by 4096 k rounds exactly as k * phase does, then scales exactly.
    read (sine, phase, 4096.0, reads[0], padded);
    read (sine, detuned, 4096.0, reads[1], padded);
    read (sine, phase, 8192.0, reads[2], padded);
    read (sine, phase, 12288.0, reads[3], padded);

    const float pan = chordPans[(size_t) index];
    const float toLeft = 0.7071f - 0.34f * pan;
    const float toRight = 0.7071f + 0.34f * pan;
    mixChord (reads[0], reads[1], reads[2], reads[3], level, fade2, fade3, chunk.tone.data(), chunk.chordLevel.data(),
              chunk.left.data(), chunk.right.data(), last, toLeft, toRight);
}

void Synth::renderBassVoice (BassVoice& record, Chunk& chunk, int count) noexcept
{
    auto voice = record;
    const float fade2 = dsp::harmonicFade (2, voice.increment);
    const float levelMul = voice.released ? shortReleaseMul : bassDecayMul;
    const bool flushDeclick = ! dsp::clearOfFlush (voice.declick, declickFlushZone);
    alignas (32) double phase[chunkSize];
    alignas (32) float reads[2][chunkSize];
    alignas (32) float level[chunkSize];
    alignas (32) float attack[chunkSize];
    alignas (32) float declick[chunkSize];

    bool attacking = true;
    bool finished = false;
    int last = count;
    for (int i = 0; i < count; ++i)
    {
        phase[i] = voice.phase;
        attack[i] = 1.0f;
        if (attacking)
        {
            attack[i] = (float) std::min ((double) voice.age * inverseSampleRate / 0.0025, 1.0);
            attacking = attack[i] < 1.0f;
        }
        level[i] = voice.level;
        declick[i] = voice.declick;

        // The increment stays below 0.44 and the bend adds at most 1.4 %: at most one whole cycle to remove.
        voice.phase = dsp::wrapPhaseBelowTwo (voice.phase + voice.increment * (1.0 + 0.014 * (double) voice.bend));
        voice.level *= levelMul;
        voice.bend *= bassBendMul;
        voice.declick = flushDeclick ? dsp::flushTiny (voice.declick * declickMul) : voice.declick * declickMul;
        ++voice.age;

        if (voice.level < kernels::idleLevel && std::abs (voice.declick) < kernels::idleLevel)
        {
            finished = true;
            last = i + 1;
            break;
        }
    }

    const int padded = paddedLength (last);
    std::fill (phase + last, phase + padded, 0.0);
    const auto read = kernelSet->read;
    const kernels::SineTables sine { sinePairs.data() };
    read (sine, phase, 4096.0, reads[0], padded);
    if (fade2 > 0.0f)
        read (sine, phase, 8192.0, reads[1], padded);

    const float out = mixBass (reads[0], fade2 > 0.0f ? reads[1] : nullptr, fade2, level, attack, declick, voice.gain,
                               chunk.bassLevel.data(), chunk.left.data(), chunk.right.data(), last);
    voice.lastOut = out;
    record = finished ? BassVoice {} : voice;
}
} // namespace starlyre
