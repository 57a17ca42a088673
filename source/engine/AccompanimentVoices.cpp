#include "engine/DspMath.h"
#include "engine/Synth.h"

namespace starlyre
{
namespace
{
constexpr std::array<float, 4> chordPans { -0.27f, 0.14f, -0.12f, 0.27f };
}

void Synth::renderChordVoice (int index, Chunk& chunk, int count) noexcept
{
    if (! chordVoices[(size_t) index].gate && chordVoices[(size_t) index].level == 0.0f)
        return;

    // A local copy stays in registers: the mix buffers cannot alias it.
    auto voice = chordVoices[(size_t) index];
    const float pan = chordPans[(size_t) index];
    const float toLeft = 0.7071f - 0.34f * pan;
    const float toRight = 0.7071f + 0.34f * pan;
    const double glide = glideCoef;

    for (int i = 0; i < count; ++i)
    {
        if (voice.gate)
            voice.level += (1.0f - voice.level) * chordAttackCoef;
        else
            voice.level *= chordReleaseMul;
        if (voice.level < 1.0e-6f)
        {
            // Silent: the phases stand still until the gate opens again.
            voice.level = 0.0f;
            if (! voice.gate)
                break;
            continue;
        }

        voice.increment += (voice.targetIncrement - voice.increment) * glide;
        const auto k = (size_t) i;
        const float tone = chunk.tone[k];
        const float fade2 = dsp::harmonicFade (2, voice.increment);
        const float fade3 = dsp::harmonicFade (3, voice.increment);
        float s = 0.83f * sineAt (voice.phase) + 0.13f * sineAt (voice.detunedPhase);
        if (fade2 > 0.0f)
            s += (0.025f + 0.055f * tone) * fade2 * sineAt (2.0 * voice.phase);
        if (fade3 > 0.0f)
            s += 0.035f * tone * fade3 * sineAt (3.0 * voice.phase);

        voice.phase = dsp::wrapPhase (voice.phase + voice.increment);
        voice.detunedPhase = dsp::wrapPhase (voice.detunedPhase + 1.0011 * voice.increment);

        const float out = s * voice.level * chunk.chordLevel[k] * 0.55f;
        chunk.left[k] += out * toLeft;
        chunk.right[k] += out * toRight;
    }
    chordVoices[(size_t) index] = voice;
}

void Synth::renderBassVoice (BassVoice& record, Chunk& chunk, int count) noexcept
{
    auto voice = record;
    bool attacking = true;
    const bool flushDeclick = ! dsp::clearOfFlush (voice.declick, declickFlushZone);
    const float fade2 = dsp::harmonicFade (2, voice.increment);
    const float levelMul = voice.released ? shortReleaseMul : bassDecayMul;

    for (int i = 0; i < count; ++i)
    {
        float s = sineAt (voice.phase);
        if (fade2 > 0.0f)
            s += 0.115f * fade2 * sineAt (2.0 * voice.phase);

        float attack = 1.0f;
        if (attacking)
        {
            attack = (float) std::min ((double) voice.age * inverseSampleRate / 0.0025, 1.0);
            attacking = attack < 1.0f;
        }
        const float out = s * voice.level * voice.gain * attack * 0.92f;
        voice.lastOut = out;
        const auto k = (size_t) i;
        const float sent = (out + voice.declick) * chunk.bassLevel[k] * 0.7071f;
        chunk.left[k] += sent;
        chunk.right[k] += sent;

        voice.phase = dsp::wrapPhase (voice.phase + voice.increment * (1.0 + 0.014 * (double) voice.bend));
        voice.level *= levelMul;
        voice.bend *= bassBendMul;
        voice.declick = flushDeclick ? dsp::flushTiny (voice.declick * declickMul) : voice.declick * declickMul;
        ++voice.age;

        if (voice.level < 1.0e-5f && std::abs (voice.declick) < 1.0e-5f)
        {
            record = {};
            return;
        }
    }
    record = voice;
}
} // namespace starlyre
