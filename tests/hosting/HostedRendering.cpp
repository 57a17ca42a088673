/*
 * Builds the shared performance and its two variants, and renders any processor block by block
 * into one buffer. While rendering it collects the MIDI the processor sent and counts blocks that
 * hold non-finite or subnormal samples. renderDirectly produces the reference render that hosted
 * renders are compared with: it runs the instrument either as played or inside
 * ControllersAtBlockStart, which rearranges each block's MIDI the way the VST3 host delivers
 * controllers. settle, largestDifference and blockSizes are small helpers the tests share.
 */
#include "HostedRendering.h"

#include "StartingPoint.h"
#include "StubProcessor.h"

#include <cmath>

namespace hosting_test
{
Performance performance()
{
    Performance p;
    p.tempo.addTempo (0.0, 120.0);
    p.tempo.addMetre (0.0, { 4, 4 });
    // The seconds at beat 4 are computed before the tempo change is added, so they come from 120
    // bpm: 4 × 0.5 s = 2.0 s.
    p.tempo.addTempo (p.tempo.secondsAtQuarterNote (4.0), 96.0);
    // Converts beats to seconds through the tempo map, so beats after 4 run at 96 bpm: beat 5 is
    // 2.0 + 60/96 = 2.625 s.
    const auto at = [&] (double beat) { return p.tempo.secondsAtQuarterNote (beat); };
    const auto add = [&] (double beat, const juce::MidiMessage& message) { p.midi.addEvent (message.withTimeStamp (at (beat))); };

    // Values are plain parameter values; each writer normalises them when the change is applied.
    p.automation = { { 0.0, "rhythm", 3.0f }, { 0.0, "rhythmOn", 1.0f }, { 0.0, "autoBass", 1.0f },
                     { at (3.0), "quality", 4.0f }, { at (5.0), "hold", 0.0f } };

    add (0.0, juce::MidiMessage::noteOn (1, 60, 0.8f));
    add (0.75, juce::MidiMessage::controllerEvent (1, 64, 127));
    add (1.0, juce::MidiMessage::noteOff (1, 60));
    add (1.5, juce::MidiMessage::noteOn (2, 57, 0.6f));
    add (2.25, juce::MidiMessage::controllerEvent (1, 1, 64));
    add (2.5, juce::MidiMessage::controllerEvent (1, 64, 0));
    add (3.0, juce::MidiMessage::noteOn (1, 62, 1.0f));
    add (3.5, juce::MidiMessage::noteOff (2, 57));
    add (4.0, juce::MidiMessage::noteOn (3, 55, 0.5f));
    add (4.6, juce::MidiMessage::noteOff (1, 62));
    add (4.8, juce::MidiMessage::noteOff (3, 55));
    add (5.5, juce::MidiMessage::noteOn (1, 64, 0.9f));
    add (6.0, juce::MidiMessage::noteOff (1, 64));
    p.midi.updateMatchedPairs();
    // At 96 bpm after beat 4, beat 6.5 lies at 2.0 + 2.5 × 0.625 = 3.5625 s.
    p.lengthSeconds = at (6.5);
    return p;
}

Performance strumControlPerformance()
{
    auto p = performance();
    // Put at the front of the automation list, at time 0 like the other opening changes.
    p.automation.insert (p.automation.begin(), { 0.0, "midiEnabled", 1.0f });
    const auto at = [&] (double beat) { return p.tempo.secondsAtQuarterNote (beat); };
    // At 120 bpm a hundredth of a beat is 5 ms, which is 240 samples at 48 kHz, so the pairs at
    // 0.3/0.31 and 4.45/4.46 can fall into one block.
    for (const auto& [beat, value] : { std::pair { 0.3, 10 }, { 0.31, 40 }, { 1.1, 90 }, { 2.7, 127 }, { 3.3, 0 },
                                       { 4.45, 64 }, { 4.46, 70 }, { 5.7, 100 } })
        p.midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, value).withTimeStamp (at (beat)));
    p.midi.sort();
    return p;
}

Performance midiOutPerformance()
{
    auto p = performance();
    p.automation.insert (p.automation.begin(), { 0.0, "midiOut", 1.0f });
    return p;
}

namespace
{
    // Catches NaN, infinity and subnormal values; zero and normal values pass.
    bool isBad (float sample) { return ! std::isfinite (sample) || std::fpclassify (sample) == FP_SUBNORMAL; }
} // namespace

Rendered render (juce::AudioProcessor& processor, const Performance& played, double sampleRate, BlockSizes sizes,
                 bool noisyBlocks, const ParameterWriter& writeParameter)
{
    starlyre::render::RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.tailSeconds = 0.5;
    // Hosted renders start each block full of noise, so any sample the plug-in leaves unwritten
    // shows up as a difference from the direct render.
    settings.fillWithNoise = noisyBlocks;

    Rendered rendered;
    // The whole render is sized in advance; each block is then copied in at its own first sample,
    // and the copy assumes two channels.
    rendered.audio.setSize (2, (int) starlyre::render::renderLength (played, settings));
    starlyre::render::renderPerformance (
        processor, played, settings, sizes, writeParameter,
        [&] (const juce::AudioBuffer<float>& block, std::int64_t first)
        {
            bool bad = false;
            for (int channel = 0; channel < 2; ++channel)
            {
                rendered.audio.copyFrom (channel, (int) first, block, channel, 0, block.getNumSamples());
                const auto* samples = block.getReadPointer (channel);
                bad = bad || std::any_of (samples, samples + block.getNumSamples(), isBad);
            }
            ++rendered.blocks;
            rendered.blocksWithBadSamples += bad ? 1 : 0;
            return true;
        },
        [&] (const juce::MidiBuffer& sent, std::int64_t first)
        {
            // A block-relative position plus the block's first sample gives the absolute sample
            // that SentMessage compares.
            for (const auto metadata : sent)
                rendered.sent.push_back ({ first + metadata.samplePosition,
                                          { metadata.data, metadata.data + metadata.numBytes } });
        });
    return rendered;
}

ParameterWriter directAutomation (StarlyreProcessor& processor)
{
    // Captures the processor by reference, so the writer must not outlive it.
    return [&processor] (const ParameterChange& change) { starlyre::render::writeParameter (processor, change); };
}

namespace
{
    /** The instrument, getting its controllers the way the framework's VST3 hosting delivers them. */
    class ControllersAtBlockStart : public test_support::StubProcessor
    {
    public:
        explicit ControllersAtBlockStart (StarlyreProcessor& p) : instrument (p) {}

        // The play head and offline flag are forwarded because the renderer sets them on the
        // wrapper, not on the instrument inside it.
        void setPlayHead (juce::AudioPlayHead* head) override { instrument.setPlayHead (head); }
        void setNonRealtime (bool offline) noexcept override { instrument.setNonRealtime (offline); }
        void prepareToPlay (double rate, int block) override
        {
            // Sets the rate and block size details before preparing the inner processor, which the
            // renderer never prepares itself.
            instrument.setRateAndBufferSizeDetails (rate, block);
            instrument.prepareToPlay (rate, block);
        }
        void releaseResources() override { instrument.releaseResources(); }

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            // One queue per controller, in the order each first appears, holding its last value.
            std::vector<std::pair<int, juce::MidiMessage>> controllers;
            juce::MidiBuffer others;
            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();
                if (! message.isController())
                {
                    others.addEvent (message, metadata.samplePosition);
                    continue;
                }
                // For example, controller 64 on channel 1 gets key 1 × 128 + 64 = 192, so the same
                // controller number on different channels stays separate.
                const int key = message.getChannel() * 128 + message.getControllerNumber();
                const auto queue = std::find_if (controllers.begin(), controllers.end(),
                                                 [key] (const auto& entry) { return entry.first == key; });
                if (queue == controllers.end())
                    controllers.emplace_back (key, message);
                else
                    queue->second = message;
            }

            midi.clear();
            // Each controller is placed at sample 0 with only its last value in the block; the
            // other events then keep their own positions and follow any controllers at the same
            // sample.
            for (const auto& [key, message] : controllers)
                midi.addEvent (message, 0);
            midi.addEvents (others, 0, -1, 0);
            instrument.processBlock (buffer, midi);
        }
        using juce::AudioProcessor::processBlock;


    private:
        StarlyreProcessor& instrument;
    };
} // namespace

Rendered renderDirectly (const Performance& played, double sampleRate, BlockSizes sizes, const juce::MemoryBlock* state,
                         ControllerTiming timing)
{
    StarlyreProcessor processor;
    // Without a state the instrument starts from its defaults.
    if (state != nullptr)
        processor.setStateInformation (state->getData(), (int) state->getSize());

    if (timing == ControllerTiming::asPlayed)
        return render (processor, played, sampleRate, sizes, false, directAutomation (processor));

    ControllersAtBlockStart asHosted (processor);
    // Automation still writes to the instrument itself, since that is where the parameters live,
    // even though its blocks come through the wrapper.
    return render (asHosted, played, sampleRate, sizes, false, directAutomation (processor));
}

void settle (juce::AudioProcessor& processor)
{
    constexpr int length = 16;
    // Uses a fixed rate and length whatever the test's rate, because the block only needs to pass
    // queued changes through.
    processor.prepareToPlay (48000.0, length);
    juce::AudioBuffer<float> block (2, length);
    juce::MidiBuffer noMidi;
    processor.processBlock (block, noMidi);
    processor.releaseResources();
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // HUGE_VALF makes any test that compares against the tolerance fail when the renders differ in
    // length or channel count.
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return HUGE_VALF;

    float largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}

// Zero or a negative size selects varying sizes; the direct and hosted renders of a case call this
// with the same arguments, and their block counts are compared.
BlockSizes blockSizes (int size) { return size > 0 ? BlockSizes::fixed (size) : BlockSizes::varying (1024, 1234u); }
} // namespace hosting_test
