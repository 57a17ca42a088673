#include "DemoPerformance.h"

namespace starlyre::render
{
namespace
{
    constexpr double tempo = 112.0;
    constexpr int beatsPerBar = 4;

    enum Quality
    {
        major = 0,
        minor7 = 4,
        seventh = 2,
        major7 = 3
    };

    struct Chord
    {
        double beat;   // from the start, in quarter notes
        double length; // how long the key is held, in quarter notes
        int key;       // the key's pitch class names the chord's root
        int quality;
        float velocity;
    };

    // A bar per chord, some struck again on the third beat to keep the harp moving; the last
    // chord rings on its own once the rhythm stops and the hold switch lets go.
    const Chord progression[] {
        { 0.0, 1.8, 60, major7, 0.85f },  { 2.0, 1.8, 60, major7, 0.7f },  { 4.0, 3.8, 57, minor7, 0.8f },
        { 8.0, 1.8, 62, minor7, 0.8f },   { 10.0, 1.8, 62, minor7, 0.65f }, { 12.0, 3.8, 55, seventh, 0.85f },
        { 16.0, 3.8, 64, minor7, 0.75f }, { 20.0, 3.8, 57, seventh, 0.8f }, { 24.0, 1.8, 62, minor7, 0.75f },
        { 26.0, 1.8, 55, seventh, 0.8f }, { 28.0, 1.5, 60, major, 0.9f },
    };

    constexpr double finalChordBeat = 28.0;
    constexpr double releaseBeat = 30.0; // the hold switch lets go of the last chord
    constexpr double endBeat = 32.0;
    constexpr int presetNumber = 4; // "04  Moonlight Glass": the Glass harp over a swing
} // namespace

Demo demoPerformance()
{
    Demo demo;
    demo.preset = presetNumber;
    demo.settings = { { 0.0, "rhythmOn", 1.0f }, { 0.0, "autoBass", 1.0f }, { 0.0, "hold", 1.0f },
                      { 0.0, "autoStrum", 1.0f }, { 0.0, "sync", 1.0f } };

    auto& performance = demo.performance;
    performance.tempo.addTempo (0.0, tempo);
    performance.tempo.addMetre (0.0, { beatsPerBar, 4 });
    const auto seconds = [&] (double beat) { return performance.tempo.secondsAtQuarterNote (beat); };

    for (const auto& chord : progression)
    {
        // The chord type is set just as the key goes down, as a player's other hand would.
        performance.automation.push_back ({ seconds (chord.beat), "quality", (float) chord.quality });
        performance.midi.addEvent (juce::MidiMessage::noteOn (1, chord.key, chord.velocity)
                                       .withTimeStamp (seconds (chord.beat)));
        performance.midi.addEvent (juce::MidiMessage::noteOff (1, chord.key)
                                       .withTimeStamp (seconds (chord.beat + chord.length)));
    }

    performance.automation.push_back ({ seconds (finalChordBeat), "rhythmOn", 0.0f });
    performance.automation.push_back ({ seconds (releaseBeat), "hold", 0.0f });
    performance.midi.updateMatchedPairs();
    performance.lengthSeconds = seconds (endBeat);
    return demo;
}
} // namespace starlyre::render
