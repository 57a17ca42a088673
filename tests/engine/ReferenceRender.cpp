// The engine's render written as plainly as possible, one sample and one voice at a time.
// The optimised Synth::render must give its samples exactly (EquivalenceTest.cpp states the bound).

#include "SynthProbe.h"

#include "engine/ControlTargets.h"
#include "engine/DrumKit.h"
#include "engine/DspMath.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace starlyre
{

// Holds one static step function per voice kind plus the ambience and master stage, and
// referenceRender calls them in a fixed order for every sample. The functions read and write
// Synth's private state directly. The order matters because every drum voice advances the one
// noise generator held in the Synth.
struct SynthProbe::Reference
{
    using HarpVoice = Synth::HarpVoice;
    using DrumVoice = Synth::DrumVoice;
    using BassVoice = Synth::BassVoice;

    /** The interpolated lookup in the 4096-entry table with its guard entry. */
    static float sineAt (const Synth& s, double p)
    {
        // Taking the fractional part makes negative phases wrap, so p = -0.25 gives f = 0.75. The
        // guard entry keeps index i + 1 in range when i is 4095.
        const double f = p - std::floor (p);
        const double x = f * 4096.0;
        const auto i = (int) x;
        // A tiny negative phase rounds f up to exactly 1: that is the start of the next cycle.
        if (i >= 4096)
            return s.sineTable[0];
        // t is the distance between two entries for linear interpolation. For example, p = 0.25
        // lands exactly on entry 1024 with t = 0.
        const auto t = (float) (x - i);
        return s.sineTable[(size_t) i] + t * (s.sineTable[(size_t) i + 1] - s.sineTable[(size_t) i]);
    }

    // Builds one harp sample from the fundamental x for type 0, type 1 or any other type.
    // Harmonics 2, 3, 5 and 7 are each scaled by dsp::harmonicFade for this increment, and a
    // harmonic is left at zero where that fade is not positive.
    static float harpWave (const Synth& s, const HarpVoice& voice, float x, int type)
    {
        const double inc = voice.increment;
        const double p = voice.phase;
        const float tone = s.smoothTone;
        const float b = voice.brightness;

        float h[8] {};
        for (int k : { 2, 3, 5, 7 })
        {
            const float fade = dsp::harmonicFade (k, inc);
            h[k] = fade > 0.0f ? fade * sineAt (s, k * p) : 0.0f;
        }

        // The odd harmonics are added with weights 1/9, 1/25 and 1/49 and alternating signs,
        // following the series for a triangle wave.
        const float tri = x - 0.111111f * h[3] + 0.04f * h[5] - 0.020408f * h[7];
        // d grows with the smoothed tone and with the voice's brightness. harpStep shrinks the
        // brightness every sample, so the harmonic colour fades as the note rings.
        const float d = (0.76f * tone + 0.24f) * (0.65f * b + 0.35f);
        if (type == 0)
            return 0.91f * tri + d * (0.22f * h[2] + 0.1f * h[3] + 0.035f * h[5]);
        if (type == 1)
            return 0.8f * x + 0.2f * tri + d * (0.065f * h[2] + 0.025f * h[3]);

        // Any type other than 0 or 1 phase-modulates the fundamental with harmonic 2. The depth is
        // the smaller of e and dsp::glassIndexLimit for this increment, and the offset is divided
        // by dsp::twoPi because phase here is counted in cycles.
        const float e = (0.92f * tone + 0.12f) * (0.88f * b + 0.12f);
        const double f = dsp::glassIndexLimit (inc);
        const float m = std::min (e, (float) f);
        const float g = sineAt (s, p + (double) (h[2] * m) / dsp::twoPi);
        // The extra partial sits at 2.756 times the fundamental and is added only while it stays
        // below 0.4 of the sample rate. At 48 kHz this drops it for fundamentals above about 6966
        // Hz.
        const float partial = 2.756 * inc < 0.4 ? 0.035f * tone * b * sineAt (s, voice.partialPhase) : 0.0f;
        return 0.3f * x + 0.7f * g + partial;
    }

    // Mixes one harp voice into the dry sum and then advances it. The first voice sample is
    // silent, because the attack multiplier is zero at age 0.
    static void harpStep (Synth& s, HarpVoice& voice, float sustainMul, float& left, float& right)
    {
        const float x = sineAt (s, voice.phase);
        float w = harpWave (s, voice, x, s.voiceType);
        // During a voice change the old and new shapes are blended with linear weights. Both
        // shapes use the same x and phase, so the note continues without a restart.
        if (s.voiceCrossfade < 1.0f)
            w = w * s.voiceCrossfade + harpWave (s, voice, x, s.previousVoiceType) * (1.0f - s.voiceCrossfade);

        // The attack rises linearly over 1.8 ms, which is about 86 samples at 48 kHz.
        const auto attack = (float) std::min ((double) voice.age * s.inverseSampleRate / 0.0018, 1.0);
        const float out = w * voice.level * voice.gain * attack * 0.87f;
        voice.lastOut = { out * voice.panLeft, out * voice.panRight };
        // Any declick from a stolen voice's former output is added on top of the new output, and
        // both are scaled by the smoothed harp level.
        left += (voice.lastOut[0] + voice.declick[0]) * s.smoothHarpLevel;
        right += (voice.lastOut[1] + voice.declick[1]) * s.smoothHarpLevel;

        voice.phase += voice.increment;
        // Subtracting the floor keeps the phase in [0, 1) even if the increment were larger than
        // one cycle.
        if (voice.phase >= 1.0)
            voice.phase -= std::floor (voice.phase);
        voice.partialPhase += 2.756 * voice.increment;
        if (voice.partialPhase >= 1.0)
            voice.partialPhase -= std::floor (voice.partialPhase);
        // Released voices use the harp release multiplier, and all others use the sustain
        // multiplier that was derived from the settings.
        voice.level *= voice.released ? s.harpReleaseMul : sustainMul;
        voice.brightness = dsp::flushTiny (voice.brightness * s.brightnessMul);
        for (auto& d : voice.declick)
            d = dsp::flushTiny (d * s.declickMul);
        ++voice.age;

        // The slot is freed only when both the level and the declick are below the idle level. The
        // default-constructed voice is what the tests read as inactive.
        if (voice.level < kernels::idleLevel && std::abs (voice.declick[0]) + std::abs (voice.declick[1]) < kernels::idleLevel)
            voice = {};
    }

    // The four chord voices run every sample and have no active flag. The gate alone decides
    // whether a voice's level rises toward 1 through a one-pole attack or falls by the release
    // multiplier.
    static void chordStep (Synth& s, int index, float& left, float& right)
    {
        static constexpr float pans[4] { -0.27f, 0.14f, -0.12f, 0.27f };
        auto& voice = s.chordVoices[(size_t) index];
        if (voice.gate)
            voice.level += (1.0f - voice.level) * s.chordAttackCoef;
        else
            voice.level *= s.chordReleaseMul;
        // Below 1e-6 the level is snapped to zero, and the function returns before the glide or
        // the phases move, so a silent voice stays frozen.
        if (voice.level < 1.0e-6f)
        {
            voice.level = 0.0f;
            return;
        }

        // The increment glides toward its target through a one-pole step, so a new chord slides in
        // pitch rather than jumping.
        voice.increment += (voice.targetIncrement - voice.increment) * (double) s.glideCoef;
        const float tone = s.smoothTone;
        const float fade2 = dsp::harmonicFade (2, voice.increment);
        const float fade3 = dsp::harmonicFade (3, voice.increment);
        float sample = 0.83f * sineAt (s, voice.phase) + 0.13f * sineAt (s, voice.detunedPhase);
        if (fade2 > 0.0f)
            sample += (0.025f + 0.055f * tone) * fade2 * sineAt (s, 2.0 * voice.phase);
        if (fade3 > 0.0f)
            sample += 0.035f * tone * fade3 * sineAt (s, 3.0 * voice.phase);

        voice.phase += voice.increment;
        if (voice.phase >= 1.0)
            voice.phase -= std::floor (voice.phase);
        // The second oscillator runs 0.11% sharp of the first.
        voice.detunedPhase += 1.0011 * voice.increment;
        if (voice.detunedPhase >= 1.0)
            voice.detunedPhase -= std::floor (voice.detunedPhase);

        const float out = sample * voice.level * s.smoothChordLevel * 0.55f;
        // For example, the first voice's pan of -0.27 gives a left weight of 0.7071 + 0.0918 =
        // 0.7989 and a right weight of 0.6153.
        left += out * (0.7071f - 0.34f * pans[index]);
        right += out * (0.7071f + 0.34f * pans[index]);
    }

    // Mixes one bass voice into the centre with equal weights of 0.7071 on both sides. The bass
    // uses a 2.5 ms linear attack and adds only harmonic 2.
    static void bassStep (Synth& s, BassVoice& voice, float& left, float& right)
    {
        const float fade2 = dsp::harmonicFade (2, voice.increment);
        float sample = sineAt (s, voice.phase);
        if (fade2 > 0.0f)
            sample += 0.115f * fade2 * sineAt (s, 2.0 * voice.phase);

        const auto attack = (float) std::min ((double) voice.age * s.inverseSampleRate / 0.0025, 1.0);
        const float out = sample * voice.level * voice.gain * attack * 0.92f;
        voice.lastOut = out;
        left += (out + voice.declick) * s.smoothBassLevel * 0.7071f;
        right += (out + voice.declick) * s.smoothBassLevel * 0.7071f;

        // A bend of 1 raises the pitch by 1.4%. The bend shrinks by bassBendMul every sample, so
        // the note settles toward its own pitch.
        voice.phase += voice.increment * (1.0 + 0.014 * (double) voice.bend);
        if (voice.phase >= 1.0)
            voice.phase -= std::floor (voice.phase);
        voice.level *= voice.released ? s.shortReleaseMul : s.bassDecayMul;
        voice.bend *= s.bassBendMul;
        voice.declick = dsp::flushTiny (voice.declick * s.declickMul);
        ++voice.age;

        if (voice.level < kernels::idleLevel && std::abs (voice.declick) < kernels::idleLevel)
            voice = {};
    }

    // Makes one unscaled drum sample. Each call advances the shared xorshift state, so the noise a
    // voice hears depends on the order in which voices are processed.
    static float percussionSample (Synth& s, DrumVoice& voice)
    {
        s.noiseState ^= s.noiseState << 13;
        s.noiseState ^= s.noiseState >> 17;
        s.noiseState ^= s.noiseState << 5;
        const auto n = (float) (s.noiseState / 2147483648.0 - 1.0);

        const auto k = (size_t) voice.instrument;
        // noiseLow is a one-pole low-pass, and subtracting it from the noise leaves the high part.
        // noiseBand then low-passes that high part, which gives band-limited noise with
        // per-instrument corners.
        voice.noiseLow += s.noiseHighpassCoef[k] * (n - voice.noiseLow);
        const float hp = n - voice.noiseLow;
        voice.noiseBand += s.noiseLowpassCoef[k] * (hp - voice.noiseBand);
        const float bp = voice.noiseBand;
        const float env = voice.level;

        float sample = 0.0f;
        switch (voice.instrument)
        {
            case 0:
                sample = (1.12f * sineAt (s, voice.phase1) + 0.055f * voice.sweep * bp) * env;
                break;
            case 1:
                sample = (0.93f * bp + 0.32f * sineAt (s, voice.phase1) + 0.11f * sineAt (s, voice.phase2)) * env;
                break;
            case 2:
            case 3:
                sample = (0.53f * bp + 0.25f * sineAt (s, voice.phase1) * sineAt (s, voice.phase2) * sineAt (s, voice.phase3)) * env;
                break;
            case 4:
                sample = (0.58f * sineAt (s, voice.phase1) + 0.29f * sineAt (s, voice.phase2) + 0.07f * bp) * env;
                break;
            case 5:
                // The clap's click restarts at ages rate × 0.011 and rate × 0.022, truncated. At
                // 48 kHz these are ages 528 and 1056.
                if (voice.age == (std::uint64_t) (s.sampleRate * 0.011) || voice.age == (std::uint64_t) (s.sampleRate * 0.022))
                    voice.click = 1.0f;
                sample = bp * (0.7f * voice.click + 0.42f * env);
                // A released clap is multiplied by the envelope a second time, so after a choke or
                // damp it falls away faster than its own decay.
                if (voice.released)
                    sample *= env;
                break;
            case 6:
                sample = (0.84f * sineAt (s, voice.phase1) + 0.11f * sineAt (s, voice.phase2)) * env;
                break;
            // Instrument 7, and any instrument not listed above, is plain band-passed noise.
            default:
                sample = 0.77f * bp * env;
                break;
        }

        // Below a rate of 35027.5 Hz the factor 0.4 × rate / 14011 drops under 1, and every
        // oscillator frequency shrinks in that ratio. At 32 kHz the factor is about 0.914, and at
        // 44.1 kHz and above it is held at 1.
        const double step = std::min (0.4 * s.sampleRate / 14011.0, 1.0) * s.inverseSampleRate;
        // The frequencies depend on the sweep, which drumStep shrinks every sample, so pitched
        // drums fall in pitch as they ring.
        const auto f = drumkit::oscillatorFrequencies (voice.instrument, voice.sweep);
        voice.phase1 += f[0] * step;
        voice.phase2 += f[1] * step;
        voice.phase3 += f[2] * step;
        for (double* phase : { &voice.phase1, &voice.phase2, &voice.phase3 })
            if (*phase >= 1.0)
                *phase -= std::floor (*phase);
        return sample;
    }

    static void drumStep (Synth& s, DrumVoice& voice, float& left, float& right)
    {
        const float sample = percussionSample (s, voice) * voice.gain;
        voice.lastOut = sample;
        const float t = (sample + voice.declick) * s.smoothDrumLevel;
        // Each instrument has a fixed pan from drumkit::shapes, applied with a width of 0.35
        // around the centre.
        const float pan = drumkit::shapes[(size_t) voice.instrument].pan;
        left += t * (0.7071f - 0.35f * pan);
        right += t * (0.7071f + 0.35f * pan);

        // A choked or damped voice switches to the short release multiplier, and all others keep
        // their instrument's own decay.
        voice.level *= voice.released ? s.shortReleaseMul : s.drumDecay[(size_t) voice.instrument];
        voice.sweep *= s.drumSweepMul;
        voice.click = dsp::flushTiny (voice.click * s.drumClickMul);
        voice.declick = dsp::flushTiny (voice.declick * s.declickMul);
        ++voice.age;

        if (voice.level < kernels::idleLevel && std::abs (voice.declick) < kernels::idleLevel)
            voice = {};
    }

    // Sends the dry mix through a comb-and-allpass ambience, adds the wet part scaled by space,
    // removes DC, and soft-clips each channel.
    static void ambienceAndMaster (Synth& s, float dryLeft, float dryRight, float& outLeft, float& outRight)
    {
        const float mono = (dryLeft + dryRight) * 0.5f;
        // Subtracting a slow one-pole low-pass leaves a high-passed mono signal, `a`, which feeds
        // the combs whatever the space setting is.
        s.ambienceInputLow = dsp::flushTiny (s.ambienceInputLow + (mono - s.ambienceInputLow) * 0.008f);
        const float a = mono - s.ambienceInputLow;

        float y[6];
        for (size_t k = 0; k < 6; ++k)
        {
            auto& line = s.combs[k];
            // Each line is read before it is written at the same position, so every comb delays by
            // its full buffer length. The feedback passes through a one-pole damping low-pass with
            // coefficient 0.32.
            y[k] = line.buffer[(size_t) line.position];
            s.combDamp[k] = dsp::flushTiny (s.combDamp[k] + 0.32f * (y[k] - s.combDamp[k]));
            line.buffer[(size_t) line.position] = dsp::flushTiny (0.31f * a + s.combFeedback[k] * s.combDamp[k]);
            line.position = (line.position + 1) % line.buffer.size();
        }

        // The even-numbered combs feed the left channel and the odd-numbered combs feed the right.
        const float sums[2] { y[0] + y[2] + y[4], y[1] + y[3] + y[5] };
        const float dry[2] { dryLeft, dryRight };
        float out[2];
        for (size_t c = 0; c < 2; ++c)
        {
            auto& line = s.allpasses[c];
            const float b = line.buffer[(size_t) line.position];
            const float u = b - 0.53f * sums[c];
            line.buffer[(size_t) line.position] = dsp::flushTiny (sums[c] + 0.53f * u);
            line.position = (line.position + 1) % line.buffer.size();

            // Space scales only the wet part here, so at space 0 the combs keep filling and
            // raising space later makes their tail audible.
            const float wet = dry[c] + 0.34f * s.smoothSpace * u;
            // A one-pole DC blocker that uses the pole supplied by the Synth.
            s.dcOut[c] = dsp::flushTiny (s.dcPole * s.dcOut[c] + (wet - s.dcIn[c]));
            s.dcIn[c] = wet;
            // The clip's input moves by a bias that follows, through two low-passes, the mean of what the clip takes away.
            auto& centring = s.clipCentring[c];
            const float o = s.dcOut[c] * s.smoothMaster + centring.bias;
            float clipped = o;
            // Non-finite input becomes silence, and its bent part counts as zero so that it cannot
            // reach the bias.
            if (! std::isfinite (o))
                clipped = 0.0f;
            else if (std::abs (o) > 0.82f)
                clipped = std::copysign (0.82f + 0.16f * std::tanh ((std::abs (o) - 0.82f) / 0.16f), o);
            const float bent = std::isfinite (o) ? o - clipped : 0.0f;
            centring.inner = dsp::flushTiny (centring.inner + s.clipCentringCoef * (bent - centring.inner));
            // The bias is clamped to ±maxClipBias, so a long stretch of clipping cannot shift the
            // output without limit.
            centring.bias = std::clamp (dsp::flushTiny (centring.bias + s.clipCentringCoef * (centring.inner - centring.bias)), -dsp::maxClipBias, dsp::maxClipBias);
            out[c] = clipped;
        }
        outLeft = out[0];
        outRight = out[1];
    }
};

// Adds count samples into the buffers from index start, and always leaves the samples before and
// after that range unchanged.
void SynthProbe::referenceRender (Synth& s, float* left, float* right, int start, int count, const SoundSettings& settings)
{
    // A rejected call returns before touching the buffers or any state, so no voice ages.
    if (count < 1 || start < 0 || left == nullptr || right == nullptr || ! s.prepared)
        return;
    // This check keeps start + count from overflowing int. For example, start 8 with count INT_MAX
    // is rejected.
    if (count > std::numeric_limits<int>::max() - start)
        return;

    const auto t = ControlTargets::from (settings, s.sampleRate);
    // On the first call the smoothed controls jump straight to their targets, so no level ramp is
    // heard at the start.
    if (! s.smoothingPrimed)
    {
        s.smoothTone = t.tone;
        s.smoothHarpLevel = t.harpLevel;
        s.smoothChordLevel = t.chordLevel;
        s.smoothDrumLevel = t.drumLevel;
        s.smoothBassLevel = t.bassLevel;
        s.smoothSpace = t.space;
        s.smoothMaster = t.master;
        s.voiceType = s.previousVoiceType = t.voice;
        s.voiceCrossfade = 1.0f;
        s.smoothingPrimed = true;
    }
    else if (t.voice != s.voiceType)
    {
        // A voice change restarts the crossfade from the type now sounding. A change in the middle
        // of a fade restarts it from zero, with the current type as the previous one.
        s.previousVoiceType = s.voiceType;
        s.voiceType = t.voice;
        s.voiceCrossfade = 0.0f;
    }

    for (int i = start; i < start + count; ++i)
    {
        // Every control moves toward its target by one one-pole step per sample. Tiny values are
        // flushed, so they settle at exact zeros.
        for (auto [value, target] : { std::pair { &s.smoothTone, t.tone },
                                      std::pair { &s.smoothHarpLevel, t.harpLevel },
                                      std::pair { &s.smoothChordLevel, t.chordLevel },
                                      std::pair { &s.smoothDrumLevel, t.drumLevel },
                                      std::pair { &s.smoothBassLevel, t.bassLevel },
                                      std::pair { &s.smoothSpace, t.space },
                                      std::pair { &s.smoothMaster, t.master } })
            *value = dsp::flushTiny (*value + (target - *value) * s.smoothCoef);
        // The crossfade rises by 1/(0.02 × rate) per sample, which takes 960 samples at 48 kHz.
        s.voiceCrossfade = (float) std::min ((double) s.voiceCrossfade + s.inverseSampleRate / 0.02, 1.0);

        float dryLeft = 0.0f, dryRight = 0.0f;
        // Voices are processed in the order harp, chord, bass, then drums, and drums in slot
        // order. The noise draws depend on this order.
        for (auto& voice : s.harpVoices)
            if (voice.active)
                Reference::harpStep (s, voice, t.sustainMul, dryLeft, dryRight);
        for (int k = 0; k < 4; ++k)
            Reference::chordStep (s, k, dryLeft, dryRight);
        for (auto& voice : s.bassVoices)
            if (voice.active)
                Reference::bassStep (s, voice, dryLeft, dryRight);
        for (auto& voice : s.drumVoices)
            if (voice.active)
                Reference::drumStep (s, voice, dryLeft, dryRight);

        float outLeft = 0.0f, outRight = 0.0f;
        Reference::ambienceAndMaster (s, dryLeft, dryRight, outLeft, outRight);
        // When both pointers are the same buffer, the average of the two channels is added once
        // rather than adding each channel on top of the other.
        if (left == right)
        {
            left[i] += (outLeft + outRight) * 0.5f;
        }
        else
        {
            left[i] += outLeft;
            right[i] += outRight;
        }
    }
}
} // namespace starlyre
