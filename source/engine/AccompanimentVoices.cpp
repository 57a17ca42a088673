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
} // namespace

// Each voice runs its recurrences one sample at a time, exactly as its own per-sample step would,
// collecting the table positions it needs; the table reads then run as one vectorised batch.

void Synth::renderChordVoice (int index, Chunk& chunk, int count) noexcept
{
    if (! chordVoices[(size_t) index].gate && chordVoices[(size_t) index].level == 0.0f)
        return;

    // A local copy stays in registers: the buffers below cannot alias it.
    auto voice = chordVoices[(size_t) index];
    alignas (32) double positions[4][chunkSize];
    alignas (32) float reads[4][chunkSize];
    alignas (32) float level[chunkSize];
    alignas (32) float fade2[chunkSize];
    alignas (32) float fade3[chunkSize];
    const double glide = glideCoef;

    // Held at full level and at pitch, the level and glide steps change nothing any more.
    const bool steady = voice.gate && voice.level >= 1.0e-6f && voice.level + (1.0f - voice.level) * chordAttackCoef == voice.level
                        && voice.increment + (voice.targetIncrement - voice.increment) * glide == voice.increment;
    // The table positions of sample i, then the oscillators' advance past it.
    const auto sound = [&voice, &positions, &level] (int i) {
        level[i] = voice.level;
        // Scaling by 4096 k rounds exactly as k * phase does, then scales exactly.
        positions[0][i] = voice.phase * 4096.0;
        positions[1][i] = voice.detunedPhase * 4096.0;
        positions[2][i] = voice.phase * 8192.0;
        positions[3][i] = voice.phase * 12288.0;
        voice.phase = dsp::wrapPhase (voice.phase + voice.increment);
        voice.detunedPhase = dsp::wrapPhase (voice.detunedPhase + 1.0011 * voice.increment);
    };

    int last = count;
    for (int i = 0; steady && i < count; ++i)
        sound (i);
    if (steady)
    {
        std::fill (fade2, fade2 + count, dsp::harmonicFade (2, voice.increment));
        std::fill (fade3, fade3 + count, dsp::harmonicFade (3, voice.increment));
    }

    for (int i = 0; ! steady && i < count; ++i)
    {
        if (voice.gate)
            voice.level += (1.0f - voice.level) * chordAttackCoef;
        else
            voice.level *= chordReleaseMul;
        if (voice.level < 1.0e-6f)
        {
            // Silent: nothing to add, and the phases stand still until the gate opens again.
            voice.level = 0.0f;
            level[i] = 0.0f;
            for (auto& position : positions)
                position[i] = 0.0;
            if (! voice.gate)
            {
                last = i + 1;
                break;
            }
            continue;
        }

        voice.increment += (voice.targetIncrement - voice.increment) * glide;
        fade2[i] = dsp::harmonicFade (2, voice.increment);
        fade3[i] = dsp::harmonicFade (3, voice.increment);
        sound (i);
    }
    chordVoices[(size_t) index] = voice;

    const int padded = paddedLength (last);
    for (auto& position : positions)
        std::fill (position + last, position + padded, 0.0);
    const auto read = kernelSet->read;
    const kernels::SineTables sine { sineTable.data(), sineStep.data(), sinePairs.data() };
    for (size_t k = 0; k < 4; ++k)
        read (sine, positions[k], reads[k], padded);

    const float pan = chordPans[(size_t) index];
    const float toLeft = 0.7071f - 0.34f * pan;
    const float toRight = 0.7071f + 0.34f * pan;
    for (int i = 0; i < last; ++i)
    {
        if (level[i] == 0.0f)
            continue;
        const auto k = (size_t) i;
        const float tone = chunk.tone[k];
        float s = 0.83f * reads[0][i] + 0.13f * reads[1][i];
        if (fade2[i] > 0.0f)
            s += (0.025f + 0.055f * tone) * fade2[i] * reads[2][i];
        if (fade3[i] > 0.0f)
            s += 0.035f * tone * fade3[i] * reads[3][i];
        const float out = s * level[i] * chunk.chordLevel[k] * 0.55f;
        chunk.left[k] += out * toLeft;
        chunk.right[k] += out * toRight;
    }
}

void Synth::renderBassVoice (BassVoice& record, Chunk& chunk, int count) noexcept
{
    auto voice = record;
    const float fade2 = dsp::harmonicFade (2, voice.increment);
    const float levelMul = voice.released ? shortReleaseMul : bassDecayMul;
    const bool flushDeclick = ! dsp::clearOfFlush (voice.declick, declickFlushZone);
    alignas (32) double positions[2][chunkSize];
    alignas (32) float reads[2][chunkSize];
    alignas (32) float level[chunkSize];
    alignas (32) float attack[chunkSize];
    alignas (32) float declick[chunkSize];

    bool attacking = true;
    bool finished = false;
    int last = count;
    for (int i = 0; i < count; ++i)
    {
        positions[0][i] = voice.phase * 4096.0;
        positions[1][i] = voice.phase * 8192.0;
        attack[i] = 1.0f;
        if (attacking)
        {
            attack[i] = (float) std::min ((double) voice.age * inverseSampleRate / 0.0025, 1.0);
            attacking = attack[i] < 1.0f;
        }
        level[i] = voice.level;
        declick[i] = voice.declick;

        voice.phase = dsp::wrapPhase (voice.phase + voice.increment * (1.0 + 0.014 * (double) voice.bend));
        voice.level *= levelMul;
        voice.bend *= bassBendMul;
        voice.declick = flushDeclick ? dsp::flushTiny (voice.declick * declickMul) : voice.declick * declickMul;
        ++voice.age;

        if (voice.level < 1.0e-5f && std::abs (voice.declick) < 1.0e-5f)
        {
            finished = true;
            last = i + 1;
            break;
        }
    }

    const int padded = paddedLength (last);
    for (auto& position : positions)
        std::fill (position + last, position + padded, 0.0);
    const auto read = kernelSet->read;
    const kernels::SineTables sine { sineTable.data(), sineStep.data(), sinePairs.data() };
    read (sine, positions[0], reads[0], padded);
    if (fade2 > 0.0f)
        read (sine, positions[1], reads[1], padded);

    float out = 0.0f;
    for (int i = 0; i < last; ++i)
    {
        float s = reads[0][i];
        if (fade2 > 0.0f)
            s += 0.115f * fade2 * reads[1][i];
        out = s * level[i] * voice.gain * attack[i] * 0.92f;
        const auto k = (size_t) i;
        const float sent = (out + declick[i]) * chunk.bassLevel[k] * 0.7071f;
        chunk.left[k] += sent;
        chunk.right[k] += sent;
    }

    voice.lastOut = out;
    record = finished ? BassVoice {} : voice;
}
} // namespace starlyre
