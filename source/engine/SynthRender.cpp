#include "engine/ControlTargets.h"
#include "engine/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace starlyre
{
namespace
{
float smoothedStep (float value, float target, float coef) noexcept
{
    return dsp::flushTiny (value + (target - value) * coef);
}

void smoothToward (float& value, float target, float coef) noexcept
{
    value = smoothedStep (value, target, coef);
}
} // namespace

void Synth::render (float* left, float* right, int start, int count, const SoundSettings& settings)
{
    if (count < 1 || start < 0 || left == nullptr || right == nullptr || ! prepared)
        return;
    if (count > std::numeric_limits<int>::max() - start)
        return;

    // The processor hands the same settings to every slice of a block: derive the targets once.
    if (! targetsKnown || std::memcmp (&settings, &lastSettings, sizeof (settings)) != 0)
    {
        lastTargets = ControlTargets::from (settings, sampleRate);
        sustainChunkMul = (float) std::pow ((double) lastTargets.sustainMul, (double) chunkSize);
        lastSettings = settings;
        targetsKnown = true;
    }
    const ControlTargets targets = lastTargets;
    if (! smoothingPrimed)
    {
        smoothTone = targets.tone;
        smoothHarpLevel = targets.harpLevel;
        smoothChordLevel = targets.chordLevel;
        smoothDrumLevel = targets.drumLevel;
        smoothBassLevel = targets.bassLevel;
        smoothSpace = targets.space;
        smoothMaster = targets.master;
        voiceType = previousVoiceType = targets.voice;
        voiceCrossfade = 1.0f;
        smoothingPrimed = true;
    }
    else if (targets.voice != voiceType)
    {
        previousVoiceType = voiceType;
        voiceType = targets.voice;
        voiceCrossfade = 0.0f;
    }

    const int tailed = addStopTail (left, right, start, count);
    renderSound (left, right, start, count, targets);
    limitStopTailOverlap (left, right, start, tailed);
}

/** Adds what is left of a stop's fade; returns how many samples of the block it covered. */
int Synth::addStopTail (float* left, float* right, int start, int count) noexcept
{
    const int n = std::min (count, stopTail.end - stopTail.position);
    const float* tailLeft = stopTail.left.data() + stopTail.position;
    const float* tailRight = stopTail.right.data() + stopTail.position;
    for (int i = 0; i < n; ++i)
    {
        if (left == right)
        {
            left[start + i] += (tailLeft[i] + tailRight[i]) * 0.5f;
            continue;
        }
        left[start + i] += tailLeft[i];
        right[start + i] += tailRight[i];
    }
    stopTail.position += n;
    return n;
}

/** A sound started while a stop still fades out plays over the fading tail, each limited on its own:
    their sum goes through the master limiter once more, which leaves everything below its bend as it
    is, so the output keeps the limiter's ceiling. */
void Synth::limitStopTailOverlap (float* left, float* right, int start, int count) noexcept
{
    for (int i = start; i < start + count; ++i)
    {
        left[i] = dsp::softClip (left[i]);
        if (right != left)
            right[i] = dsp::softClip (right[i]);
    }
}

void Synth::renderSound (float* left, float* right, int start, int count, const ControlTargets& targets) noexcept
{
    // Voices run one at a time over short stretches, which keeps their state in registers;
    // every sample still sums the voices in the same order.
    Chunk chunk;
    for (int done = 0; done < count;)
    {
        // Nothing can start sounding within one call: at rest now means at rest to its end.
        if (atRest())
        {
            rest (targets, count - done);
            return;
        }

        const int n = std::min (count - done, chunkSize);
        advanceControls (targets, chunk, n);

        renderHarpVoices (chunk, n, targets.sustainMul);
        for (int k = 0; k < (int) chordVoices.size(); ++k)
            renderChordVoice (k, chunk, n);
        for (auto& voice : bassVoices)
            if (voice.active)
                renderBassVoice (voice, chunk, n);
        renderDrumVoices (chunk, n);

        mixOut (chunk, n, left, right, start + done);
        done += n;
    }
}

bool Synth::controlsSettled (const ControlTargets& targets) const noexcept
{
    // Once every control has come as close to its target as a step can take it, the steps change
    // nothing any more.
    const std::array<std::pair<float, float>, 7> controls { { { smoothTone, targets.tone },
                                                              { smoothHarpLevel, targets.harpLevel },
                                                              { smoothChordLevel, targets.chordLevel },
                                                              { smoothDrumLevel, targets.drumLevel },
                                                              { smoothBassLevel, targets.bassLevel },
                                                              { smoothSpace, targets.space },
                                                              { smoothMaster, targets.master } } };
    bool settled = voiceCrossfade >= 1.0f;
    for (const auto& [value, target] : controls)
        settled = settled && smoothedStep (value, target, smoothCoef) == value;
    return settled;
}

void Synth::stepControls (const ControlTargets& targets) noexcept
{
    smoothToward (smoothTone, targets.tone, smoothCoef);
    smoothToward (smoothHarpLevel, targets.harpLevel, smoothCoef);
    smoothToward (smoothChordLevel, targets.chordLevel, smoothCoef);
    smoothToward (smoothDrumLevel, targets.drumLevel, smoothCoef);
    smoothToward (smoothBassLevel, targets.bassLevel, smoothCoef);
    smoothToward (smoothSpace, targets.space, smoothCoef);
    smoothToward (smoothMaster, targets.master, smoothCoef);
    voiceCrossfade = (float) std::min ((double) voiceCrossfade + inverseSampleRate / 0.02, 1.0);
}

void Synth::advanceControls (const ControlTargets& targets, Chunk& chunk, int count) noexcept
{
    const bool settled = controlsSettled (targets);
    if (settled)
    {
        // The stretch is simply constant.
        chunk.tone.fill (smoothTone);
        chunk.harpLevel.fill (smoothHarpLevel);
        chunk.chordLevel.fill (smoothChordLevel);
        chunk.drumLevel.fill (smoothDrumLevel);
        chunk.bassLevel.fill (smoothBassLevel);
        chunk.space.fill (smoothSpace);
        chunk.master.fill (smoothMaster);
        chunk.crossfade.fill (voiceCrossfade);
    }

    for (int i = 0; ! settled && i < count; ++i)
    {
        stepControls (targets);
        const auto k = (size_t) i;
        chunk.tone[k] = smoothTone;
        chunk.harpLevel[k] = smoothHarpLevel;
        chunk.chordLevel[k] = smoothChordLevel;
        chunk.drumLevel[k] = smoothDrumLevel;
        chunk.bassLevel[k] = smoothBassLevel;
        chunk.space[k] = smoothSpace;
        chunk.master[k] = smoothMaster;
        chunk.crossfade[k] = voiceCrossfade;
    }
    // Padding past the stretch stays silent and finite for the vectorised harp loop.
    for (auto* values : { &chunk.tone, &chunk.harpLevel, &chunk.crossfade })
        std::fill (values->begin() + count, values->end(), 0.0f);
    chunk.left.fill (0.0f);
    chunk.right.fill (0.0f);
    chunk.crossfading = chunk.crossfade[0] < 1.0f;
}

bool Synth::atRest() const noexcept
{
    if (ambienceZeroRun < longestDelay || ambienceInputLow != 0.0f)
        return false;
    for (size_t c = 0; c < 2; ++c)
        if (dcOut[c] != 0.0f || dcIn[c] != 0.0f || ! clipCentring[c].resting())
            return false;
    for (const float damp : combDamp)
        if (damp != 0.0f)
            return false;

    for (const auto& voice : harpVoices)
        if (voice.active)
            return false;
    for (const auto& voice : chordVoices)
        if (voice.gate || voice.level != 0.0f)
            return false;
    for (const auto& voice : bassVoices)
        if (voice.active)
            return false;
    for (const auto& voice : drumVoices)
        if (voice.active)
            return false;
    return true;
}

void Synth::rest (const ControlTargets& targets, int count) noexcept
{
    // Zeros in, zeros out: of the ambience only the read and write positions move.
    for (auto& line : combs)
        line.advance (count);
    for (auto& line : allpasses)
        line.advance (count);
    ambienceZeroRun += (std::uint64_t) count;

    // The controls glide on, exactly as they would under sound.
    for (int done = 0; done < count && ! controlsSettled (targets); done += chunkSize)
        for (int i = done; i < std::min (count, done + chunkSize); ++i)
            stepControls (targets);
}

} // namespace starlyre
