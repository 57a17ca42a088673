#pragma once

// Included by each build of the vector kernels. Everything here has internal linkage, so the copies
// compiled for different instruction sets never stand in for one another; for the same reason it calls
// no function of the engine's or the standard library's that the linker could share between the builds.
//
// Every sine is the engine's interpolated table read and every envelope step the engine's own arithmetic, in
// the same order; only the strings' triangle harmonics come from a recurrence instead of reads of their own.

#include "engine/VectorLanes.h"

namespace starlyre::kernels
{
namespace
{
// Copies rather than an include, for the reason above.
constexpr double twoPi = 6.283185307179586476925286766559;

/** The fundamental and its faded harmonics 2, 3, 5 and 7, lane by lane. */
struct Harmonics
{
    Floats x, h2, h3, h5, h7;
};

/** What stays fixed for a group of strings over a stretch. */
struct StringShapes
{
    Floats fade2, fade3, fade5, fade7, glassLimit, partialGain;
};

/** The fundamental and harmonics 2, 3, 5 and 7 faded; the Glass voice alone needs only the first two. The
    triangle's harmonics come from the fundamental's sine and cosine by the recurrence sin ((k + 1) p) =
    2 cos p sin kp - sin ((k - 1) p): two table reads instead of five. Harmonic k lands within about k^2 1.6e-7
    of its own read (7.7e-6 for the seventh, which weighs 0.02 in the wave). */
template <bool Triangle>
[[gnu::always_inline]] inline Harmonics harmonicsAt (const SineTables& sine, Doubles phase, const StringShapes& shape) noexcept
{
    // Scaling by 4096 k rounds exactly as k * phase does, then scales exactly.
    Harmonics h {};
    h.x = readTable (sine, phase * 4096.0);
    if constexpr (Triangle)
    {
        const Floats cosine = readTable (sine, (phase + 0.25) * 4096.0);
        const Floats twiceCosine = cosine + cosine;
        const Floats s2 = twiceCosine * h.x;
        const Floats s3 = twiceCosine * s2 - h.x;
        const Floats s4 = twiceCosine * s3 - s2;
        const Floats s5 = twiceCosine * s4 - s3;
        const Floats s6 = twiceCosine * s5 - s4;
        const Floats s7 = twiceCosine * s6 - s5;
        h.h2 = shape.fade2 * s2;
        h.h3 = shape.fade3 * s3;
        h.h5 = shape.fade5 * s5;
        h.h7 = shape.fade7 * s7;
    }
    else
    {
        h.h2 = shape.fade2 * readTable (sine, phase * 8192.0);
    }
    return h;
}

/** The Glass voice's fundamental, phase-modulated by the second harmonic with an index of m radians. */
[[gnu::always_inline]] inline Floats glassModulated (const SineTables& sine, Doubles phase, Floats h2, float tone, Floats brightness, const StringShapes& shape) noexcept
{
    const Floats e = (0.92f * tone + 0.12f) * (0.88f * brightness + 0.12f);
    const Floats m = lesser (e, shape.glassLimit);
    const Doubles p = phase + toDoubles (h2 * m) / twoPi;
    return readTable (sine, select (p < 0.0, p + 1.0, p) * 4096.0);
}

/** One sample of the harp waveform of voice Type (0 Classic, 1 Soft, 2 Glass), given its table reads. */
template <int Type>
[[gnu::always_inline]] inline Floats harpWave (const Harmonics& h, Floats glassFundamental, Floats partialSine, float tone, Floats brightness, const StringShapes& shape) noexcept
{
    const Floats tri = h.x - 0.111111f * h.h3 + 0.04f * h.h5 - 0.020408f * h.h7;
    const Floats d = (0.76f * tone + 0.24f) * (0.65f * brightness + 0.35f);
    if constexpr (Type == 0)
        return 0.91f * tri + d * (0.22f * h.h2 + 0.1f * h.h3 + 0.035f * h.h5);
    else if constexpr (Type == 1)
        return 0.8f * h.x + 0.2f * tri + d * (0.065f * h.h2 + 0.025f * h.h3);
    else
        return 0.3f * h.x + 0.7f * glassFundamental + shape.partialGain * tone * brightness * partialSine;
}

/** Strings first to first + width of the bank over the stretch; `used` of the lanes hold strings.
    Previous < 0: no crossfade runs. Careful: some string of the group is in its attack, declicking, may fall
    idle or reach the flush limit within the stretch, or runs its Glass partial more than a cycle a sample;
    without, the loop leaves all of that out. */
template <int Type, int Previous, bool Careful>
void runStringGroup (const HarpStretch& job, int first, int used) noexcept
{
    constexpr bool glass = Type == 2 || Previous == 2;
    constexpr bool triangle = Type != 2 || (Previous >= 0 && Previous != 2);
    StringBank& bank = job.bank;
    const SineTables sine = job.sine;
    const int count = job.count;

    const StringShapes shape { Floats::load (bank.fade2 + first),      Floats::load (bank.fade3 + first),
                               Floats::load (bank.fade5 + first),      Floats::load (bank.fade7 + first),
                               Floats::load (bank.glassLimit + first), Floats::load (bank.partialGain + first) };
    const Doubles increment = Doubles::load (bank.increment + first);
    const Doubles partialIncrement = Doubles::load (bank.partialIncrement + first);
    const Floats levelMul = Floats::load (bank.levelMul + first);
    const Floats gain = Floats::load (bank.gain + first);
    const Floats panLeft = Floats::load (bank.panLeft + first);
    const Floats panRight = Floats::load (bank.panRight + first);
    Doubles phase = Doubles::load (bank.phase + first);
    Doubles partialPhase = Doubles::load (bank.partialPhase + first);
    Floats level = Floats::load (bank.level + first);
    Floats brightness = Floats::load (bank.brightness + first);
    Floats declickLeft = Floats::load (bank.declickLeft + first);
    Floats declickRight = Floats::load (bank.declickRight + first);
    Floats out {}, lastLeft {}, lastRight {};

    Ints sounding = laneIndices() < used;
    // The attack ramp lasts 1.8 ms from the pluck.
    Doubles age = Doubles::load (bank.age + first);
    const auto attackAt = [&job] (Doubles samples) {
        const Doubles ramp = samples * job.inverseSampleRate / 0.0018;
        return toFloats (select (ramp < 1.0, ramp, Doubles (1.0)));
    };
    // The ramp's division is dear: only while some string of the group is in its attack.
    const bool attacking = Careful && anyOf (sounding & narrowed (age * job.inverseSampleRate / 0.0018 < 1.0));

    alignas (32) Floats toLeft[chunkSize];
    alignas (32) Floats toRight[chunkSize];
    for (int i = 0; i < count; ++i)
    {
        const float tone = job.tone[i];
        const Harmonics h = harmonicsAt<triangle> (sine, phase, shape);
        Floats partialSine {}, glassFundamental {};
        if constexpr (glass)
        {
            partialSine = readTable (sine, partialPhase * 4096.0);
            glassFundamental = glassModulated (sine, phase, h.h2, tone, brightness, shape);
        }
        Floats w = harpWave<Type> (h, glassFundamental, partialSine, tone, brightness, shape);
        if constexpr (Previous >= 0)
        {
            const float fade = job.crossfade[i];
            w = w * fade + harpWave<Previous> (h, glassFundamental, partialSine, tone, brightness, shape) * (1.0f - fade);
        }
        out = w * level * gain;
        if (Careful && attacking)
        {
            out = out * attackAt (age); // exactly 1 once past the attack
            age += 1.0;
        }
        out = out * 0.87f;

        const float harpLevel = job.harpLevel[i];
        if constexpr (Careful)
        {
            // A string that fell idle adds nothing more; a zero added to the running sum leaves it as it is.
            const Floats outLeft = out * panLeft;
            const Floats outRight = out * panRight;
            toLeft[i] = select (sounding, (outLeft + declickLeft) * harpLevel, Floats {});
            toRight[i] = select (sounding, (outRight + declickRight) * harpLevel, Floats {});
            lastLeft = select (sounding, outLeft, lastLeft);
            lastRight = select (sounding, outRight, lastRight);
        }
        else
        {
            // Without a declick adding it changes nothing but the sign of a zero, which no sum keeps.
            toLeft[i] = out * panLeft * harpLevel;
            toRight[i] = out * panRight * harpLevel;
        }

        // Increments stay below 0.44, and 2.756 times that below 1.22: at most two whole cycles to remove.
        phase = wrapBelowTwo (phase + increment);
        partialPhase = wrapBelowTwo (partialPhase + partialIncrement);
        level = level * levelMul;
        if constexpr (Careful)
        {
            partialPhase = wrapBelowTwo (partialPhase);
            brightness = flushTiny (brightness * job.brightnessMul);
            declickLeft = flushTiny (declickLeft * job.declickMul);
            declickRight = flushTiny (declickRight * job.declickMul);
            sounding &= ~((level < idleLevel) & (magnitude (declickLeft) + magnitude (declickRight) < idleLevel));
        }
        else
        {
            brightness = brightness * job.brightnessMul;
        }
    }
    if constexpr (! Careful)
    {
        lastLeft = out * panLeft;
        lastRight = out * panRight;
    }

    const int padded = (count + width - 1) / width * width;
    for (int i = count; i < padded; ++i)
        toLeft[i] = toRight[i] = Floats {};
    addLanesInOrder (toLeft, used, padded, job.left);
    addLanesInOrder (toRight, used, padded, job.right);

    phase.store (bank.phase + first);
    partialPhase.store (bank.partialPhase + first);
    level.store (bank.level + first);
    brightness.store (bank.brightness + first);
    declickLeft.store (bank.declickLeft + first);
    declickRight.store (bank.declickRight + first);
    lastLeft.store (bank.lastLeft + first);
    lastRight.store (bank.lastRight + first);
    sounding.store (bank.sounding + first);
}

template <int Type, int Previous>
void runStrings (const HarpStretch& job) noexcept
{
    for (int first = 0; first < job.bank.strings; first += width)
    {
        const int left = job.bank.strings - first;
        const int used = left < width ? left : width;
        if (anyOf (Ints::load (job.bank.careful + first)))
            runStringGroup<Type, Previous, true> (job, first, used);
        else
            runStringGroup<Type, Previous, false> (job, first, used);
    }
}

void readPositions (const SineTables& table, const double* phases, double scale, float* values, int padded) noexcept
{
    const SineTables sine = table;
    for (int i = 0; i < padded; i += width)
        readTable (sine, Doubles::load (phases + i) * scale).store (values + i);
}

void runCombs (const CombStretch& job) noexcept
{
    // Sample after sample the eight combs' reads side by side, then their writes back into rows.
    alignas (32) float across[chunkSize][lanes];
    const int padded = (job.count + lanes - 1) / lanes * lanes;
    acrossRows (job.rows, across, padded);
    for (int first = 0; first < lanes; first += width)
    {
        const Floats feedback = Floats::load (job.feedback + first);
        Floats damp = Floats::load (job.damp + first);
        for (int i = 0; i < job.count; ++i)
        {
            const Floats y = Floats::load (across[i] + first);
            damp = flushTiny (damp + 0.32f * (y - damp));
            flushTiny (0.31f * job.send[i] + feedback * damp).store (across[i] + first);
        }
        damp.store (job.damp + first);
    }
    backIntoRows (across, job.rows, padded);
}

template <int Type>
constexpr HarpRunner fadingFrom (int previous) noexcept
{
    return previous == 0 ? &runStrings<Type, 0> : previous == 1 ? &runStrings<Type, 1> : previous == 2 ? &runStrings<Type, 2> : &runStrings<Type, -1>;
}

constexpr KernelSet kernelSet { { { fadingFrom<0> (0), fadingFrom<0> (1), fadingFrom<0> (2), fadingFrom<0> (3) },
                                  { fadingFrom<1> (0), fadingFrom<1> (1), fadingFrom<1> (2), fadingFrom<1> (3) },
                                  { fadingFrom<2> (0), fadingFrom<2> (1), fadingFrom<2> (2), fadingFrom<2> (3) } },
                                &readPositions,
                                &runCombs };
} // namespace
} // namespace starlyre::kernels
