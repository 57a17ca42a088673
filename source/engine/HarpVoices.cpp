#include "engine/DspMath.h"
#include "engine/VectorKernels.h"
#include "engine/Synth.h"


namespace starlyre
{
static_assert (kernels::chunkSize == 64, "a harp stretch holds one render chunk");

namespace
{
/** Lays a voice out in lane k of the bank, with what stays fixed for it over the stretch. */
template <typename Shape>
void enterString (kernels::StringBank& bank, int k, const Synth::HarpVoice& voice, const Shape& shape, float levelMul, bool careful) noexcept
{
    bank.careful[k] = careful ? 1 : 0;
    bank.increment[k] = voice.increment;
    bank.partialIncrement[k] = shape.partialIncrement;
    bank.age[k] = (double) voice.age;
    bank.levelMul[k] = levelMul;
    bank.gain[k] = voice.gain;
    bank.panLeft[k] = voice.panLeft;
    bank.panRight[k] = voice.panRight;
    bank.fade2[k] = shape.fade2;
    bank.fade3[k] = shape.fade3;
    bank.fade5[k] = shape.fade5;
    bank.fade7[k] = shape.fade7;
    bank.glassLimit[k] = shape.glassLimit;
    bank.partialGain[k] = shape.partialGain;
    bank.phase[k] = voice.phase;
    bank.partialPhase[k] = voice.partialPhase;
    bank.level[k] = voice.level;
    bank.brightness[k] = voice.brightness;
    bank.declickLeft[k] = voice.declick[0];
    bank.declickRight[k] = voice.declick[1];
}
} // namespace

void Synth::renderHarpVoices (Chunk& chunk, int count, float sustainMul) noexcept
{
    // The strings run side by side, one per vector lane, in voice order; the kernel adds them up in that order.
    kernels::StringBank bank;
    std::array<HarpVoice*, kernels::StringBank::capacity> ringing;
    int strings = 0;
    for (size_t v = 0; v < harpVoices.size(); ++v)
    {
        auto& voice = harpVoices[v];
        if (voice.active)
        {
            const float levelMul = voice.released ? harpReleaseMul : sustainMul;
            const float chunkMul = voice.released ? harpReleaseChunkMul : sustainChunkMul;
            // Clearly above the idle level for the whole stretch, far from the flush limit, past the attack,
            // without a declick and with a partial below a cycle a sample, the string needs none of the care.
            const bool careful = voice.level * chunkMul < 2.0f * kernels::idleLevel || ! dsp::clearOfFlush (voice.brightness, brightnessFlushZone)
                                 || (double) voice.age * inverseSampleRate / 0.0018 < 1.0 || voice.declick[0] != 0.0f
                                 || voice.declick[1] != 0.0f || 2.756 * voice.increment >= 1.0;
            enterString (bank, strings, voice, harpShapes[v], levelMul, careful);
            ringing[(size_t) strings++] = &voice;
        }
    }
    if (strings == 0)
        return;

    // The lanes past the last string hold a silent, finite one.
    bank.strings = strings;
    for (int k = strings; k % kernels::lanes != 0; ++k)
        enterString (bank, k, HarpVoice {}, StringShape {}, 0.0f, false);

    const auto run = kernelSet->harp[voiceType][chunk.crossfading ? previousVoiceType : 3];
    run ({ bank,
           { sinePairs.data() },
           chunk.tone.data(),
           chunk.harpLevel.data(),
           chunk.crossfade.data(),
           chunk.left.data(),
           chunk.right.data(),
           count,
           brightnessMul,
           declickMul,
           inverseSampleRate });

    for (int k = 0; k < strings; ++k)
    {
        auto& voice = *ringing[(size_t) k];
        if (bank.sounding[k] == 0)
        {
            voice = {};
            continue;
        }
        voice.phase = bank.phase[k];
        voice.partialPhase = bank.partialPhase[k];
        voice.level = bank.level[k];
        voice.brightness = bank.brightness[k];
        voice.declick = { bank.declickLeft[k], bank.declickRight[k] };
        voice.lastOut = { bank.lastLeft[k], bank.lastRight[k] };
        voice.age += (std::uint64_t) count;
    }
}
} // namespace starlyre
