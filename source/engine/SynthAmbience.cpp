// The ambience and the master stage, a chunk at a time: stage by stage over the whole chunk, each stage doing
// exactly the per-sample arithmetic of the plain renderer. Only the recurrences (the send's high-pass, the
// comb damping, the DC blocker) run sample by sample; the delay lines are read and written as runs.
#include "engine/DspMath.h"
#include "engine/Synth.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cstring>

namespace starlyre
{
namespace
{
constexpr int combCount = 6;

/** flushTiny as a select, so that the loops around it vectorise. */
inline float flushed (float x) noexcept
{
    return std::abs (x) < dsp::flushLimit ? 0.0f : x;
}

inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

/** Samples from position until the line wraps, at most count. */
int runLength (const std::vector<float>& buffer, std::uint64_t position, int count) noexcept
{
    return (int) std::min<std::uint64_t> ((std::uint64_t) count, buffer.size() - position);
}

static_assert (combCount <= kernels::lanes, "a lane for every comb");

/** The dry signal plus the ambience's return. The arrays do not alias: saying so lets the loop vectorise. */
void wetMix (const float* __restrict dry, const float* __restrict space, const float* __restrict inner, float* __restrict wet, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        wet[i] = dry[i] + 0.34f * space[i] * inner[i];
}

/** The master gain and the centred soft clip, in place. Samples within the clip's straight part pass as they
    are while the clip's centring rests at zero, so only a chunk that has one outside it, or follows one, needs
    the clip worked out. */
void master (float* __restrict signal, const float* __restrict gain, int count, dsp::ClipCentring& centring, float centringCoef) noexcept
{
    int outside = 0;
    for (int i = 0; i < count; ++i)
    {
        signal[i] *= gain[i];
        outside |= std::abs (signal[i]) <= 0.82f ? 0 : 1; // NaN and the infinities are outside too
    }
    if (outside == 0 && centring.resting())
        return;
    for (int i = 0; i < count; ++i)
        signal[i] = dsp::centredSoftClip (signal[i], centring, centringCoef);
}
} // namespace

void Synth::mixOut (const Chunk& chunk, int count, float* left, float* right, int offset) noexcept
{
    // The send: a gentle high-pass of the dry mono sum.
    alignas (32) float send[chunkSize];
    bool sending = false;
    for (int i = 0; i < count; ++i)
    {
        const float mono = (chunk.left[(size_t) i] + chunk.right[(size_t) i]) * 0.5f;
        ambienceInputLow = dsp::flushTiny (ambienceInputLow + (mono - ambienceInputLow) * 0.008f);
        send[i] = mono - ambienceInputLow;
        sending = sending || send[i] != 0.0f;
    }

    // Only a chunk that sends nothing can leave zeros in every delay line, so only then are the writes watched.
    alignas (32) float sums[2][chunkSize];
    std::uint32_t written = sending ? 1u : 0u;
    written |= runCombs (send, sums, count, ! sending);
    for (size_t c = 0; c < allpasses.size(); ++c)
        written |= runAllpass (allpasses[c], sums[c], count);
    ambienceZeroRun = written != 0 ? 0 : ambienceZeroRun + (std::uint64_t) count;

    masterStage (chunk, sums, count, left, right, offset);
}

std::uint32_t Synth::runCombs (const float* send, float (&sums)[2][chunkSize], int count, bool watch) noexcept
{
    // Every comb is longer than a chunk, so its whole chunk of reads can be taken before any write lands.
    alignas (32) float rows[kernels::lanes][chunkSize];
    std::memset (rows, 0, sizeof (rows));
    const auto copy = [count] (DelayLine& line, float* row, bool in) {
        const int first = runLength (line.buffer, line.position, count);
        float* slot = line.buffer.data() + line.position;
        if (in)
        {
            std::copy (slot, slot + first, row);
            std::copy (line.buffer.data(), line.buffer.data() + (count - first), row + first);
        }
        else
        {
            std::copy (row, row + first, slot);
            std::copy (row + first, row + count, line.buffer.data());
        }
    };
    for (size_t c = 0; c < combCount; ++c)
        copy (combs[c], rows[c], true);
    for (int i = 0; i < count; ++i)
    {
        sums[0][i] = rows[0][i] + rows[2][i] + rows[4][i];
        sums[1][i] = rows[1][i] + rows[3][i] + rows[5][i];
    }

    alignas (32) std::array<float, kernels::lanes> damp {}, feedback {};
    std::copy (combDamp.begin(), combDamp.end(), damp.begin());
    std::copy (combFeedback.begin(), combFeedback.end(), feedback.begin());
    kernelSet->combs ({ rows, send, damp.data(), feedback.data(), count });
    std::copy (damp.begin(), damp.begin() + combCount, combDamp.begin());

    std::uint32_t written = 0;
    for (size_t c = 0; c < combCount; ++c)
    {
        copy (combs[c], rows[c], false);
        for (int i = 0; watch && i < count; ++i)
            written |= bitsOf (rows[c][i]); // flushing leaves +0, never -0
        combs[c].advance (count);
    }
    return written;
}

std::uint32_t Synth::runAllpass (DelayLine& line, float* signal, int count) noexcept
{
    // Each sample reads and writes its own slot, so a run without a wrap has no dependence between samples:
    // the signal becomes the allpass's inner value u in place.
    std::uint32_t written = 0;
    for (int done = 0; done < count;)
    {
        const int run = runLength (line.buffer, line.position, count - done);
        float* slot = line.buffer.data() + line.position;
        float* s = signal + done;
        for (int i = 0; i < run; ++i)
        {
            const float u = slot[i] - 0.53f * s[i];
            slot[i] = flushed (s[i] + 0.53f * u);
            written |= bitsOf (slot[i]);
            s[i] = u;
        }
        line.advance (run);
        done += run;
    }
    return written;
}

void Synth::masterStage (const Chunk& chunk, const float (&inner)[2][chunkSize], int count, float* left, float* right, int offset) noexcept
{
    alignas (32) float wet[2][chunkSize];
    wetMix (chunk.left.data(), chunk.space.data(), inner[0], wet[0], count);
    wetMix (chunk.right.data(), chunk.space.data(), inner[1], wet[1], count);

    // The DC blockers are recurrences: both channels in one loop, so that their chains overlap.
    alignas (32) float out[2][chunkSize];
    std::array<float, 2> dcOutNow = dcOut, dcInNow = dcIn;
    for (int i = 0; i < count; ++i)
        for (size_t c = 0; c < 2; ++c)
        {
            dcOutNow[c] = dsp::flushTiny (dcPole * dcOutNow[c] + (wet[c][i] - dcInNow[c]));
            dcInNow[c] = wet[c][i];
            out[c][i] = dcOutNow[c];
        }
    dcOut = dcOutNow;
    dcIn = dcInNow;

    for (size_t c = 0; c < 2; ++c)
        master (out[c], chunk.master.data(), count, clipCentring[c], clipCentringCoef);

    // Written sample by sample, left first, so even overlapping buffers get a defined result.
    if (left == right)
    {
        for (int i = 0; i < count; ++i)
            left[offset + i] += (out[0][i] + out[1][i]) * 0.5f;
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        left[offset + i] += out[0][i];
        right[offset + i] += out[1][i];
    }
}
} // namespace starlyre
