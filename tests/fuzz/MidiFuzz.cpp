// A session as hosts and players make it: blocks of any size carrying any MIDI bytes at any
// position, host automation (out-of-range values included), the window's requests, presets,
// learns, tempo and transport, and new sample rates. Every block's output stays finite and
// within the soft-clip bound.
#include "FrameworkAssertions.h"
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "engine/Chords.h"
#include "engine/DspMath.h"
#include "processor/Parameters.h"

#include <array>
#include <cmath>

namespace starlyre::fuzz
{
namespace
{
constexpr int largestBlock = 4096;
// Enough audio for every timed action to come due, few enough samples to keep inputs fast.
constexpr std::int64_t sampleBudget = 1 << 18;
constexpr std::array<double, 6> sampleRates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

struct FuzzPlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    bool playing = false;
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        return info;
    }
};

class Session
{
public:
    explicit Session (ByteReader& input) : in (input)
    {
        processor.setPlayHead (&playHead);
        prepare();
    }

    bool hasBudget() const { return samplesPlayed < sampleBudget; }

    void step()
    {
        switch (in.byte() % 10)
        {
            case 0: case 1: case 2: case 3: playBlock(); break;
            case 4: automate(); break;
            case 5: request(); break;
            case 6: learn(); break;
            case 7: moveTransport(); break;
            case 8: processor.setCurrentProgram (in.number (-2, 8)); break;
            default:
                if (in.byte() < 16)
                    prepare();
                break;
        }
    }

private:
    void prepare()
    {
        processor.prepareToPlay (sampleRates[(size_t) in.number (0, (int) sampleRates.size() - 1)], in.number (1, 1024));
    }

    void playBlock()
    {
        const int samples = in.number (0, largestBlock);
        midi.clear();

        for (int events = in.number (0, 15); events > 0; --events)
        {
            // Hosts should stamp events inside the block; some do not.
            const int position = in.number (-8, samples + 8);
            std::array<std::uint8_t, 8> bytes {};
            const int length = in.number (1, (int) bytes.size());
            for (int i = 0; i < length; ++i)
                bytes[(size_t) i] = in.byte();
            midi.addEvent (bytes.data(), length, position);
        }

        buffer.setSize (2, samples, false, false, true);
        processor.processBlock (buffer, midi);
        samplesPlayed += samples;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < samples; ++i)
                if (const float x = buffer.getSample (channel, i); ! std::isfinite (x) || std::abs (x) > dsp::softClipCeiling)
                    fail ("every sample is finite and within the soft-clip bound");
    }

    void automate()
    {
        // As the plug-in wrappers apply a host's automation. A broken host may send values
        // outside 0 to 1; the framework asserts on those, as expected here, and clamps them.
        // (A NaN it keeps, and complains about ever after; a unit test covers that case.)
        auto* parameter = processor.parameters.getParameter (parameters::ids[(size_t) in.number (0, parameters::count - 1)]);
        const float value = in.normalised();
        if (std::isnan (value))
            return;
        const auto apply = [&] { parameter->setValue (value); parameter->sendValueChangedMessageToListeners (value); };
        if (value >= 0.0f && value <= 1.0f)
        {
            apply();
        }
        else
        {
            const test::ExpectedFrameworkAssertions brokenHost;
            apply();
        }
    }

    void request()
    {
        switch (in.byte() % 5)
        {
            case 0: processor.requestChord (in.number (-2, starlyre::rootCount + 1), in.number (-2, starlyre::chordTypeCount + 1), in.flag()); break;
            case 1: processor.requestStrum (in.number (-2, starlyre::stringCount + 1), in.anyFloat()); break;
            case 2: processor.requestSweep (in.flag()); break;
            case 3: processor.requestAllOff(); break;
            default:
                for (int i = in.number (0, 300); i > 0; --i)
                    processor.requestStrum (i % starlyre::stringCount, 0.5f);
                break;
        }
    }

    void learn()
    {
        auto& map = processor.controllerMap;
        switch (in.byte() % 4)
        {
            case 0: map.beginLearn (in.number (-1, 17)); break;
            case 1: map.cancelLearn(); break;
            case 2: map.selectAkai(); break;
            default: map.selectGeneric(); break;
        }
    }

    void moveTransport()
    {
        switch (in.byte() % 3)
        {
            case 0: playHead.playing = in.flag(); break;
            case 1: playHead.bpm = in.flag() ? (double) in.anyFloat() : (double) in.number (0, 1000); break;
            default: playHead.hasPosition = in.flag(); break;
        }
    }

    ByteReader& in;
    FuzzPlayHead playHead;
    StarlyreProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::int64_t samplesPlayed = 0;
};
} // namespace

int midiInput (const std::uint8_t* data, std::size_t size)
{
    ByteReader in (data, size);
    Session session (in);
    while (! in.empty() && session.hasBudget())
        session.step();
    return 0;
}
} // namespace starlyre::fuzz
