/*
 * Sets up the engine for a sample rate and turns note events into voice state. prepare derives
 * every rate-dependent coefficient, the sine tables, the delay lines and the stop fade, then
 * clears. Every event method returns without effect until prepare has run. setChord, bass, harp
 * and drum take a voice from a fixed pool and reset it, carrying any output it still had into
 * declick so the new note does not start with a jump. allOff either marks voices released or, when
 * hard, renders a faded tail of the current sound before clearing everything.
 */
#include "engine/Synth.h"

#include "engine/DrumKit.h"
#include "engine/DspMath.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace starlyre
{
namespace
{
// Delay times in seconds; prepare turns them into sample lengths with delayLength, so the ambience
// sounds the same at every rate.
constexpr std::array<double, 6> combSeconds { 0.0311, 0.0367, 0.0413, 0.0437, 0.0511, 0.0593 };
constexpr std::array<double, 2> allpassSeconds { 0.0053, 0.0071 };
// 0.001^(d / 1.15) for each comb: a 1.15 s reverberation time.
constexpr std::array<float, 6> combFeedbackGains { 0.8296016f, 0.8021597f, 0.78029865f, 0.76913047f, 0.73569137f, 0.7003326f };

/** The voice with the smallest key, the lowest-numbered on ties. */
template <typename Pool, typename Key>
auto& quietest (Pool& pool, Key key) noexcept
{
    // The pool must not be empty; the strict comparison keeps the earlier voice on ties.
    auto* chosen = &pool[0];
    for (auto& voice : pool)
        if (key (voice) < key (*chosen))
            chosen = &voice;
    return *chosen;
}

/** The lowest-numbered idle voice, or else the quietest sounding one. */
template <typename Pool, typename Key>
auto& idleOrQuietest (Pool& pool, Key key) noexcept
{
    // Searches in pool order, so the first idle voice wins.
    for (auto& voice : pool)
        if (! voice.active)
            return voice;
    return quietest (pool, key);
}

std::size_t delayLength (double sampleRate, double seconds)
{
    // Truncates, then forces the length odd: at 48000 Hz, 0.0311 s gives 1492.8, then 1492, then
    // 1493.
    const auto n = (std::uint64_t) (sampleRate * seconds) | 1u;
    // Guarantees at least two slots.
    return (std::size_t) std::max<std::uint64_t> (n, 2);
}

} // namespace

void Synth::prepare (double newSampleRate, int, KernelChoice choice)
{
    // A rate that is not finite falls back to 48000; any other rate is clamped, so 4000 becomes
    // 8000.
    const double fs = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 8000.0, 384000.0) : 48000.0;
    sampleRate = fs;
    inverseSampleRate = 1.0 / fs;

    for (int i = 0; i <= dsp::sineTableSize; ++i)
        sineTable[(size_t) i] = (float) std::sin (dsp::twoPi * i / dsp::sineTableSize);
    for (size_t i = 0; i < (size_t) dsp::sineTableSize; ++i)
    {
        // Interleaves each value with its step to the next, so an interpolated lookup reads one
        // pair.
        sinePairs[2 * i] = sineTable[i];
        sinePairs[2 * i + 1] = sineTable[i + 1] - sineTable[i];
    }

    smoothCoef = dsp::smoothingCoefficient (fs, 0.02);
    chordAttackCoef = dsp::smoothingCoefficient (fs, 0.012);
    chordReleaseMul = dsp::decayMultiplier (fs, 0.2);
    glideCoef = dsp::smoothingCoefficient (fs, 0.006);
    brightnessMul = dsp::decayMultiplier (fs, 0.12);
    bassDecayMul = dsp::decayMultiplier (fs, bassDecaySeconds);
    shortReleaseMul = dsp::decayMultiplier (fs, 0.055);
    harpReleaseMul = dsp::decayMultiplier (fs, 0.12);
    declickMul = dsp::plainMultiplier (fs, 0.002);
    bassBendMul = dsp::plainMultiplier (fs, 0.018);
    drumSweepMul = dsp::plainMultiplier (fs, 0.018);
    drumClickMul = dsp::plainMultiplier (fs, 0.0032);
    // The pole of the 6 Hz DC blocker that masterStage runs on each channel.
    dcPole = (float) std::exp (-dsp::twoPi * 6.0 / fs);
    clipCentringCoef = dsp::smoothingCoefficient (fs, dsp::clipCentringSeconds);

    for (size_t k = 0; k < drumkit::count; ++k)
    {
        const auto& shape = drumkit::shapes[k];
        drumDecay[k] = dsp::decayMultiplier (fs, shape.decaySeconds);
        // Cutoffs are capped at 0.4 of the rate before forming the one-pole coefficient 1 -
        // exp(-2π fc / fs).
        noiseHighpassCoef[k] = (float) (1.0 - std::exp (-dsp::twoPi * std::min (shape.highpassHz, 0.4 * fs) / fs));
        noiseLowpassCoef[k] = (float) (1.0 - std::exp (-dsp::twoPi * std::min (shape.lowpassHz, 0.4 * fs) / fs));
    }

    for (size_t k = 0; k < combs.size(); ++k)
        combs[k].buffer.assign (delayLength (fs, combSeconds[k]), 0.0f);
    for (size_t k = 0; k < allpasses.size(); ++k)
        allpasses[k].buffer.assign (delayLength (fs, allpassSeconds[k]), 0.0f);
    // The gains match the nominal delay seconds, not the rounded lengths, so they do not change
    // with the rate.
    combFeedback = combFeedbackGains;
    // clear seeds ambienceZeroRun with this length, so freshly cleared lines count as all zeros at
    // once.
    longestDelay = 0;
    for (const auto& line : combs)
        longestDelay = std::max<std::uint64_t> (longestDelay, line.buffer.size());
    for (const auto& line : allpasses)
        longestDelay = std::max<std::uint64_t> (longestDelay, line.buffer.size());
    drumPitchStep = drumkit::pitchScale (fs) * inverseSampleRate;
    // Uses AVX2 only when the fastest kernels were asked for and the processor has them; otherwise
    // uses the portable set.
    kernelSet = choice == KernelChoice::fastest && kernels::avx2Available() ? &kernels::avx2Kernels() : &kernels::portableKernels();
    brightnessFlushZone = dsp::flushZone (brightnessMul, chunkSize);
    declickFlushZone = dsp::flushZone (declickMul, chunkSize);
    clickFlushZone = dsp::flushZone (drumClickMul, chunkSize);
    for (size_t k = 0; k < drumDecay.size(); ++k)
        drumDecayChunkMul[k] = (float) std::pow ((double) drumDecay[k], (double) chunkSize);
    shortReleaseChunkMul = (float) std::pow ((double) shortReleaseMul, (double) chunkSize);
    harpReleaseChunkMul = (float) std::pow ((double) harpReleaseMul, (double) chunkSize);
    // Burst ages in samples, 528 and 1056 at 48000 Hz.
    clapBurstAges = { (std::uint64_t) (fs * 0.011), (std::uint64_t) (fs * 0.022) };

    // For example, 240 samples at 48000 Hz; never fewer than one.
    stopFadeLength = std::max (1, (int) std::lround (stopFadeSeconds * fs));
    stopFadeGain.resize ((size_t) stopFadeLength);
    // A half cosine sampled strictly inside its ends, so it starts just below 1 and ends just
    // above 0. A one-sample fade gets 0.5.
    for (int i = 0; i < stopFadeLength; ++i)
        stopFadeGain[(size_t) i] = (float) (0.5 * (1.0 + std::cos (dsp::twoPi * 0.5 * (i + 1) / (stopFadeLength + 1))));
    for (auto* tail : { &stopTail.left, &stopTail.right })
        tail->assign ((size_t) stopFadeLength, 0.0f);
    stopTail.position = stopTail.end = 0;

    prepared = true;
    // fadeOutCurrentSound needs both of these set by a later render, so a hard stop straight after
    // prepare only clears.
    smoothingPrimed = false;
    targetsKnown = false; // they depend on the sample rate
    clear();
}

void Synth::allOff (bool hard)
{
    if (! prepared)
        return;
    // Both kinds of stop close the chord gates.
    for (auto& voice : chordVoices)
        voice.gate = false;

    if (hard)
    {
        // Must run before clear, because it renders from the voices' current state.
        fadeOutCurrentSound();
        clear();
        return;
    }

    // A soft stop only marks voices released and leaves their fading to rendering.
    for (auto& voice : harpVoices)
        voice.released = true;
    for (auto& voice : bassVoices)
        voice.released = true;
    for (auto& voice : drumVoices)
        voice.released = true;
}

void Synth::clear() noexcept
{
    harpVoices.fill ({});
    chordVoices.fill ({});
    bassVoices.fill ({});
    drumVoices.fill ({});
    for (auto& line : combs)
    {
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        line.position = 0;
    }
    for (auto& line : allpasses)
    {
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        line.position = 0;
    }
    combDamp.fill (0.0f);
    dcOut.fill (0.0f);
    dcIn.fill (0.0f);
    clipCentring.fill ({});
    ambienceInputLow = 0.0f;
    // Marks the just-zeroed ambience as holding only zeros.
    ambienceZeroRun = longestDelay;
}

void Synth::fadeOutCurrentSound() noexcept
{
    // Nothing is rendered ahead when nothing sounds, or when no render has yet set the targets and
    // glides it would need.
    if (atRest() || ! targetsKnown || ! smoothingPrimed)
        return;

    // What is left of an earlier stop's fade moves to the front; the new fade runs over it too.
    const int left = stopTail.end - stopTail.position;
    for (auto* tail : { &stopTail.left, &stopTail.right })
    {
        std::copy (tail->begin() + stopTail.position, tail->begin() + stopTail.end, tail->begin());
        std::fill (tail->begin() + left, tail->end(), 0.0f);
    }

    // The sound as it would go on, rendered ahead; the controls' glides and the noise go back to where they
    // were, so that after the stop everything runs on exactly as if it had cut the sound.
    const auto controls = std::make_tuple (smoothTone, smoothHarpLevel, smoothChordLevel, smoothDrumLevel, smoothBassLevel, smoothSpace,
                                           smoothMaster, voiceType, previousVoiceType, voiceCrossfade, noiseState);
    // Voice state is left advanced, since allOff clears it straight afterwards; only the captured
    // controls are put back.
    renderSound (stopTail.left.data(), stopTail.right.data(), 0, stopFadeLength, lastTargets);
    std::tie (smoothTone, smoothHarpLevel, smoothChordLevel, smoothDrumLevel, smoothBassLevel, smoothSpace, smoothMaster, voiceType,
              previousVoiceType, voiceCrossfade, noiseState) = controls;

    // The fade covers the whole buffer, so a carried-over remainder is scaled by the new gain
    // curve as well.
    for (auto* tail : { &stopTail.left, &stopTail.right })
        for (int i = 0; i < stopFadeLength; ++i)
            (*tail)[(size_t) i] *= stopFadeGain[(size_t) i];
    // addStopTail plays the buffer from position up to end.
    stopTail.position = 0;
    stopTail.end = stopFadeLength;
}

void Synth::setChord (const std::array<int, 4>& notes, int count, bool on)
{
    if (! prepared)
        return;
    if (count < 1 || ! on)
    {
        for (auto& voice : chordVoices)
            voice.gate = false;
        return;
    }

    std::array<int, 4> collected {};
    int collectedCount = 0;
    // Reads at most four notes, dropping any that are not MIDI notes or that repeat: for example,
    // {60, 64, 60, 67} gives 60, 64, 67.
    for (int k = 0; k < std::min (count, 4); ++k)
    {
        const int note = notes[(size_t) k];
        if (! dsp::isMidiNote (note))
            continue;
        if (std::find (collected.begin(), collected.begin() + collectedCount, note) != collected.begin() + collectedCount)
            continue;
        collected[(size_t) collectedCount++] = note;
    }

    std::array<int, 4> slots { -1, -1, -1, -1 };
    std::array<bool, 4> placed {};
    // Tones shared with the previous chord stay on their voice, even one still fading out.
    for (int n = 0; n < collectedCount; ++n)
        for (size_t k = 0; k < 4; ++k)
            if (slots[k] < 0 && chordVoices[k].note == collected[(size_t) n])
            {
                slots[k] = collected[(size_t) n];
                placed[(size_t) n] = true;
                break;
            }
    // Notes not matched to a voice take the remaining free slots in order.
    for (int n = 0; n < collectedCount; ++n)
        if (! placed[(size_t) n])
            for (size_t k = 0; k < 4; ++k)
                if (slots[k] < 0)
                {
                    slots[k] = collected[(size_t) n];
                    break;
                }

    for (size_t k = 0; k < 4; ++k)
    {
        auto& voice = chordVoices[k];
        // A voice left without a slot closes its gate but keeps its note, so a later chord can
        // pick it up again while it fades.
        voice.gate = slots[k] >= 0;
        if (! voice.gate)
            continue;
        voice.note = slots[k];
        voice.targetIncrement = dsp::noteIncrement (slots[k], inverseSampleRate);
        // Only a voice that is close to silent jumps to its new pitch and restarts its phases,
        // staggered by 0.17 per voice. A sounding voice keeps its increment and phase, so its
        // pitch does not jump here.
        if (voice.level < kernels::idleLevel)
        {
            voice.increment = voice.targetIncrement;
            voice.phase = 0.17 * (double) k;
            voice.detunedPhase = 0.17 * (double) k + 0.07;
        }
    }
}

void Synth::bass (int note, float velocity)
{
    if (! dsp::isPlayableVelocity (velocity) || ! dsp::isMidiNote (note) || ! prepared)
        return;

    // Every bass voice is released first, so the new note is the only unreleased one.
    for (auto& voice : bassVoices)
        voice.released = true;

    // Unlike harp and drum, bass picks by level alone, without looking for an idle voice first.
    auto& voice = quietest (bassVoices, [] (const BassVoice& v) { return v.level; });
    // Adds the voice's last output to whatever declick it still held, so repeated retriggers keep
    // building on the step.
    voice.declick = voice.lastOut + voice.declick;
    voice.released = false;
    voice.age = 0;
    voice.phase = 0.0;
    voice.level = 1.0f;
    voice.bend = 1.0f;
    voice.lastOut = 0.0f;
    voice.gain = dsp::velocityGain (velocity, 0.7f);
    voice.increment = dsp::noteIncrement (note, inverseSampleRate);
    voice.active = true;
}

int Synth::harp (int note, float velocity)
{
    if (! dsp::isPlayableVelocity (velocity) || ! dsp::isMidiNote (note) || ! prepared)
        return -1;

    auto& voice = idleOrQuietest (harpVoices, [] (const HarpVoice& v) { return v.level * v.gain; });
    for (size_t c = 0; c < 2; ++c)
        voice.declick[c] = voice.active ? voice.lastOut[c] + voice.declick[c] : 0.0f;
    voice.age = 0;
    voice.phase = 0.0;
    voice.partialPhase = 0.02;
    voice.level = 1.0f;
    voice.brightness = 1.0f;
    voice.lastOut = { 0.0f, 0.0f };
    voice.released = false;
    voice.active = true;
    voice.increment = dsp::noteIncrement (note, inverseSampleRate);
    voice.gain = dsp::velocityGain (velocity, 0.72f);

    // Pans by pitch around note 66: note 90 gives e = 0.264, so the left gain is about 0.607 and
    // the right about 0.795. The squares always sum to one.
    const float e = std::clamp ((float) (note - 66) * 0.011f, -0.34f, 0.34f);
    voice.panLeft = std::sqrt ((1.0f - e) / 2.0f);
    voice.panRight = std::sqrt ((1.0f + e) / 2.0f);

    const double inc = voice.increment;
    // Shape entries share the voice's index. The partial sits at 2.756 times the fundamental and
    // is silenced once its increment reaches 0.4: an increment of 0.15 gives 0.413, so there is no
    // partial.
    harpShapes[(size_t) (&voice - harpVoices.data())] = { 2.756 * inc,
                                                          dsp::harmonicFade (2, inc),
                                                          dsp::harmonicFade (3, inc),
                                                          dsp::harmonicFade (5, inc),
                                                          dsp::harmonicFade (7, inc),
                                                          (float) dsp::glassIndexLimit (inc),
                                                          2.756 * inc < 0.4 ? 0.035f : 0.0f };
    return (int) (&voice - harpVoices.data());
}

void Synth::drum (int instrument, float velocity)
{
    if (instrument < 0 || instrument >= drumkit::count || ! prepared || ! dsp::isPlayableVelocity (velocity))
        return;

    // A closed hat chokes a ringing open hat.
    if (instrument == drumkit::closedHat)
        for (auto& voice : drumVoices)
            if (voice.active && voice.instrument == drumkit::openHat)
                voice.released = true;

    auto& voice = idleOrQuietest (drumVoices, [] (const DrumVoice& v) { return v.level; });
    voice.declick = voice.active ? voice.lastOut + voice.declick : 0.0f;
    voice.age = 0;
    voice.phase1 = voice.phase2 = voice.phase3 = 0.0;
    voice.level = 1.0f;
    voice.sweep = 1.0f;
    voice.click = 1.0f;
    voice.noiseLow = voice.noiseBand = 0.0f;
    voice.lastOut = 0.0f;
    voice.released = false;
    voice.active = true;
    voice.instrument = instrument;
    // The gain is clamped to the range 0.001 to 1.
    voice.gain = std::clamp (velocity, 0.001f, 1.0f);
}

} // namespace starlyre
