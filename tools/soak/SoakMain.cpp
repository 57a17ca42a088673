// starlyre-soak [MINUTES [SEED]]: minutes of simulated audio (10 by default) with a host
// thread automating, loading presets and states, learning and stopping everything. Reports
// whether the output stayed finite and within the soft-clip bound, whether blocks after the
// first second took more than ten times the median block (three in a row fail; single ones are
// set beside what the machine alone gives), and whether resident memory stayed flat after the
// first minute. Exits non-zero when one of them fails.
#include "BlockTimes.h"
#include "SoakSession.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int settlingSeconds = 1;         // block times count from here
constexpr int warmUpSeconds = 60;          // resident memory counts from here
constexpr std::int64_t flatMemoryBytes = 1 << 20;
constexpr auto blocksPerSecond = (std::size_t) soak::Session::blocksPerSecond;

void printTimes (const char* clock, const soak::BlockTimes& t)
{
    std::printf ("  %-14s median %7.1f us, longest %8.1f us (%.1f x median, at %.2f s), blocks over %.0f x median: %lld, of them sustained: %lld\n",
                 clock, (double) t.median / 1000.0, (double) t.longest / 1000.0, t.median > 0 ? (double) t.longest / (double) t.median : 0.0,
                 (double) t.longestAt / (double) blocksPerSecond, soak::spikeFactor, (long long) t.spikes, (long long) t.sustainedSpikes);
}
} // namespace

int main (int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof (argv[1]) : 10.0;
    const unsigned seed = argc > 2 ? (unsigned) std::strtoul (argv[2], nullptr, 10) : 1u;
    if (! (minutes > 0.0))
    {
        std::fprintf (stderr, "usage: starlyre-soak [MINUTES [SEED]]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework; // as in any host
    const auto started = std::chrono::steady_clock::now();
    soak::Session session (minutes * 60.0, seed);
    const auto findings = session.run();
    const double wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const double audioSeconds = (double) findings.blocks * soak::Session::blockSize / soak::Session::sampleRate;

    std::printf ("Soak: %.1f min of audio (%lld blocks of %d at %.0f Hz, seed %u) in %.1f s: %.1f x real time; %lld host actions\n",
                 audioSeconds / 60.0, (long long) findings.blocks, soak::Session::blockSize, soak::Session::sampleRate, seed,
                 wallSeconds, audioSeconds / wallSeconds, (long long) findings.hostActions);

    const bool sound = findings.nonFiniteSamples == 0 && findings.largestMagnitude <= starlyre::dsp::softClipCeiling;
    std::printf ("Output: %s: largest magnitude %.4f (bound %.2f), non-finite samples %lld\n", sound ? "sound" : "FAILED",
                 (double) findings.largestMagnitude, (double) starlyre::dsp::softClipCeiling, (long long) findings.nonFiniteSamples);

    // Thread CPU time shows denormals and runaway work whatever the machine's load; wall time
    // adds the scheduler's preemptions, which a busy machine makes worse. A block over the limit
    // on its own may be the machine: the same arithmetic every block, timed the same way,
    // shows how often that happens here. A stall of the instrument's own lasts longer.
    const auto settled = settlingSeconds * blocksPerSecond;
    const auto cpu = soak::summarise (findings.cpuTimes, settled);
    const auto wall = soak::summarise (findings.wallTimes, settled);
    const auto machine = soak::summarise (soak::constantWorkTimes (findings.blocks, cpu.median), settled);
    const bool steady = cpu.sustainedSpikes == 0;
    std::printf ("Block times after the first second: %s\n", steady ? "steady" : "FAILED");
    printTimes ("thread CPU", cpu);
    printTimes ("wall clock", wall);
    printTimes ("constant work", machine);

    const auto& rss = findings.residentBytes;
    const auto warm = std::min ((size_t) warmUpSeconds, rss.empty() ? 0 : rss.size() - 1);
    const auto afterWarmUp = rss.empty() ? 0 : *std::max_element (rss.begin() + (std::ptrdiff_t) warm, rss.end());
    const auto growth = rss.empty() ? 0 : afterWarmUp - rss[warm];
    const bool flat = growth <= flatMemoryBytes;
    std::printf ("Resident memory: %s: %.1f MiB at the start, %.1f MiB at %zu s, largest after that %.1f MiB, last %.1f MiB (growth %+.2f MiB, allowed %.2f)\n",
                 flat ? "flat" : "FAILED", rss.empty() ? 0.0 : (double) rss.front() / 1048576.0,
                 rss.empty() ? 0.0 : (double) rss[warm] / 1048576.0, warm, (double) afterWarmUp / 1048576.0,
                 rss.empty() ? 0.0 : (double) rss.back() / 1048576.0, (double) growth / 1048576.0, (double) flatMemoryBytes / 1048576.0);

    return sound && steady && flat ? 0 : 1;
}
