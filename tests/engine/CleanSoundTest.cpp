// The output measured as a sound engineer would: no click when everything stops at once, nothing folded back
// from above Nyquist in any note, no DC at the loudest settings.
#include "SoundAnalysis.h"
#include "SynthProbe.h"

#include "engine/Chords.h"
#include "engine/DspMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace
{
using starlyre::SoundSettings;
using starlyre::Synth;
namespace analysis = starlyre::analysis;

// Both channels of a whole render, one float per frame.
struct Render
{
    std::vector<float> left, right;
};

/** Renders seconds of sound in blocks of 512, calling `at` at each event time (in samples) first. */
Render renderWith (Synth& synth, double sampleRate, double seconds, const SoundSettings& settings,
                   const std::vector<std::pair<double, std::function<void (Synth&)>>>& events)
{
    // Events are expected in time order, because position only moves forward. An event earlier
    // than the current position fires at once, and one past the end fires after the last sample.
    const auto total = (size_t) (seconds * sampleRate);
    Render out { std::vector<float> (total), std::vector<float> (total) };
    size_t position = 0;
    for (const auto& [time, event] : events)
    {
        const auto due = std::min ((size_t) std::llround (time * sampleRate), total);
        // Blocks of at most 512 keep each call within the block size given to prepare. The last
        // block before an event is shortened so the event lands on its exact sample.
        for (; position < due; position += std::min<size_t> (512, due - position))
            synth.render (out.left.data(), out.right.data(), (int) position, (int) std::min<size_t> (512, due - position), settings);
        event (synth);
    }
    for (; position < total; position += std::min<size_t> (512, total - position))
        synth.render (out.left.data(), out.right.data(), (int) position, (int) std::min<size_t> (512, total - position), settings);
    return out;
}

// Three voices of C major on the pad.
void padChord (Synth& s) { s.setChord (starlyre::voiceChord (0, 0), 3, true); }
// Plucks every string over G major at octave 0, so the harp rings across its whole range.
void ringingHarp (Synth& s)
{
    const auto notes = starlyre::voiceChord (7, 0);
    for (int string = 0; string < starlyre::stringCount; ++string)
        s.harp (starlyre::stringNote (notes, string, 0), 0.9f);
}
void everything (Synth& s)
{
    padChord (s);
    ringingHarp (s);
    s.bass (36, 1.0f);
    s.drum (0, 1.0f);
    s.drum (3, 1.0f);
}

struct StopCase
{
    const char* name;
    std::function<void (Synth&)> play;
    SoundSettings settings;
};

// Only the pad is heard.
SoundSettings padAlone()
{
    SoundSettings s;
    s.harpLevel = s.drumLevel = s.bassLevel = 0.0f;
    return s;
}

// Full space with volume at 0, the mix used while everything plays.
SoundSettings loudWithSpace()
{
    SoundSettings s;
    s.space = 1.0f;
    s.volume = 0.0f;
    return s;
}

constexpr double stopAt = 1.0;
// 5 ms is 220 samples at 44.1 kHz, 240 at 48 kHz and 480 at 96 kHz.
constexpr double stopWindowSeconds = 0.005;

TEST (CleanSound, StoppingEverythingFadesWithoutAClick)
{
    const std::vector<StopCase> cases { { "pad alone", padChord, padAlone() },
                                        { "harp ringing", ringingHarp, SoundSettings {} },
                                        { "everything with space", everything, loudWithSpace() } };
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        // The yardstick: a plain pluck's attack at default settings.
        Synth plucked;
        plucked.prepare (sampleRate, 512);
        const auto pluck = renderWith (plucked, sampleRate, 0.5, {}, { { 0.2, [] (Synth& s) { s.harp (72, 0.9f); } } });
        const auto pluckAt = (size_t) (0.2 * sampleRate);
        const auto windowLength = (size_t) (stopWindowSeconds * sampleRate);
        // The energy above 18 kHz in the first 5 ms of a pluck is the allowance for what the stop
        // may add.
        const double pluckHigh = analysis::energyAbove (pluck.left, pluckAt, windowLength, 18000.0, sampleRate);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << sampleRate);
            Synth synth;
            synth.prepare (sampleRate, 512);
            // Each case starts playing at 0.1 s, stops everything at 1.0 s and renders 0.3 s more
            // to capture the tail.
            const auto out = renderWith (synth, sampleRate, stopAt + 0.3, c.settings,
                                         { { 0.1, c.play }, { stopAt, [] (Synth& s) { s.allOff (true); } } });
            const auto stop = (size_t) (stopAt * sampleRate);
            // The first sample after the stop fade; from here on every sample must be exactly 0.
            const auto faded = stop + (size_t) (starlyre::Synth::stopFadeSeconds * sampleRate) + 1;
            for (const auto* channel : { &out.left, &out.right })
            {
                // What the stop adds: more than the sound has itself, and more than a pluck's attack.
                const double before = analysis::energyAbove (*channel, stop - windowLength, windowLength, 18000.0, sampleRate);
                EXPECT_LE (analysis::energyAbove (*channel, stop, windowLength, 18000.0, sampleRate), std::max (pluckHigh, before))
                    << "above 18 kHz around the stop, against a pluck's attack and the sound before it";
                // The largest sample-to-sample step the sound makes by itself just before the stop
                // is the limit for steps during the fade.
                const double ownStep = analysis::largestStep (*channel, stop - (size_t) (analysis::ownStepSeconds * sampleRate), stop);
                EXPECT_LE (analysis::largestStep (*channel, stop, faded), ownStep) << "a step larger than the sound's own";
                EXPECT_TRUE (std::all_of (channel->begin() + (std::ptrdiff_t) faded, channel->end(), [] (float x) { return x == 0.0f; }))
                    << "silent once the fade is over";
            }
            // Keeps the stop fade at 10 ms or less.
            EXPECT_LE (starlyre::Synth::stopFadeSeconds, 0.010);
            EXPECT_TRUE (starlyre::SynthProbe::atRest (synth));
        }
    }
}

/** Every note a harp string reaches: every chord, every string, every octave setting. */
std::set<int> reachableStringNotes()
{
    // A set, so each reachable note is rendered once even though many chords share notes.
    std::set<int> notes;
    for (int root = 0; root < starlyre::rootCount; ++root)
        for (int quality = 0; quality < starlyre::chordTypeCount; ++quality)
            for (int string = 0; string < starlyre::stringCount; ++string)
                for (int octave = -1; octave <= 1; ++octave)
                    notes.insert (starlyre::stringNote (starlyre::voiceChord (root, quality), string, octave));
    return notes;
}

constexpr int glassVoice = 2;
constexpr double glassPartial = 2.756; // the voice's own inharmonic partial, as a multiple of the fundamental

TEST (CleanSound, GlassVoiceFoldsNothingBackFromAboveNyquist)
{
    const auto notes = reachableStringNotes();
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const float tone : { 0.0f, 0.52f, 1.0f })
        {
            // A window from the pluck over the brightest part of the note, where the modulation is deepest.
            const size_t size = sampleRate > 50000.0 ? 4096 : 2048;
            // The window is 2048 or 4096 samples, so it lasts about 43 to 46 ms at every rate.
            // Starting worst at -400 dB lets the first note's measurement replace it.
            double worst = -400.0;
            int worstNote = -1;
            for (const int note : notes)
            {
                Synth synth;
                synth.prepare (sampleRate, 512);
                SoundSettings settings;
                settings.voice = glassVoice;
                settings.tone = tone;
                settings.space = 0.0f;
                settings.sustain = 8.0f;
                // 0.1 s covers the window at every rate: 4410 samples against 2048 at 44.1 kHz,
                // and 9600 against 4096 at 96 kHz.
                const auto out = renderWith (synth, sampleRate, 0.1, settings, { { 0.0, [note] (Synth& s) { s.harp (note, 1.0f); } } });
                // Equal-tempered frequency, with note 69 at 440 Hz.
                const double f0 = 440.0 * std::pow (2.0, (note - 69) / 12.0);
                // f0 and glassPartial describe the lines the note is allowed to contain. The last
                // argument is eight bins wide: 8 × 48000 / 2048 = 187.5 Hz at 48 kHz.
                const double line = analysis::strongestForeignLine (out.left, 0, size, sampleRate, f0, { glassPartial }, 8.0 * sampleRate / (double) size);
                if (line > worst)
                {
                    worst = line;
                    worstNote = note;
                }
            }
            // -70 dB is the limit for the worst of all reachable notes at this rate and tone.
            EXPECT_LE (worst, -70.0) << "note " << worstNote << " at " << sampleRate << " Hz, tone " << tone;
            std::cout << "strongest foreign line at " << sampleRate << " Hz, tone " << tone << ": " << worst << " dB (note " << worstNote << ")\n";
        }
}

TEST (CleanSound, LoudestPerformanceCarriesNoDc)
{
    constexpr double sampleRate = 48000.0;
    constexpr double seconds = 24.0;
    constexpr double beat = 0.5;
    SoundSettings loudest;
    loudest.harpLevel = loudest.chordLevel = loudest.drumLevel = loudest.bassLevel = loudest.space = loudest.tone = 1.0f;
    loudest.volume = 6.0f; // the engine's top, beyond the instrument's own
    loudest.sustain = 8.0f;

    std::vector<std::pair<double, std::function<void (Synth&)>>> events;
    // One event every half second gives 48 events over 24 s. Each one changes the chord, plucks
    // every string and adds bass and two drums.
    for (int b = 0; b * beat < seconds; ++b)
        events.push_back ({ b * beat, [b] (Synth& s) {
                               // The root steps by 5 each beat and the type cycles, so the
                               // performance moves through many different chords.
                               const int root = (b * 5) % starlyre::rootCount;
                               const auto notes = starlyre::voiceChord (root, b % starlyre::chordTypeCount);
                               s.setChord (notes, 3, true);
                               for (int string = 0; string < starlyre::stringCount; ++string)
                                   s.harp (starlyre::stringNote (notes, string, 0), 1.0f);
                               s.bass (36 + root % 12, 1.0f);
                               s.drum (b % 2 == 0 ? 0 : 1, 1.0f);
                               s.drum (2, 1.0f);
                           } });
    Synth synth;
    synth.prepare (sampleRate, 512);
    const auto out = renderWith (synth, sampleRate, seconds, loudest, events);
    for (const auto* channel : { &out.left, &out.right })
    {
        // The mean of the whole channel; a value above 1e-4 would mean a DC offset.
        const double mean = analysis::meanOf (*channel, 0, channel->size());
        std::cout << "mean over the loudest performance: " << mean << "\n";
        EXPECT_LE (std::abs (mean), 1.0e-4);
        // The largest magnitude, which must rise above 0.9 yet never pass 1.0.
        const auto peak = std::abs (*std::max_element (channel->begin(), channel->end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        EXPECT_GT (peak, 0.9f) << "the performance should drive the clipper";
        EXPECT_LE (peak, 1.0f);
    }
}
} // namespace
