// The built LV2 bundle, loaded through lilv as LV2 hosts load it, describes the instrument and
// renders exactly what the processor renders directly.
#include "HostedRendering.h"
#include "BypassCheck.h"
#include "Lv2Plugin.h"
#include "PluginLocations.h"
#include "StubProcessor.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

using namespace hosting_test;

namespace
{
// Uses a non-fatal expectation that records lilv's error; each caller still checks the result for
// null.
std::unique_ptr<lv2_host::Plugin> loadBundle()
{
    std::string error;
    auto plugin = lv2_host::Plugin::load (lv2Bundle(), STARLYRE_LV2_URI, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

/** The LV2 plug-in seen as a processor, so the same renderer drives it: the play head becomes a
    time:Position at the start of every run, MIDI becomes atom events at their frames, and the
    host's blocks (full of noise) are the plug-in's output ports. */
class Lv2Instrument : public test_support::StubProcessor
{
public:
    explicit Lv2Instrument (lv2_host::Plugin& p) : plugin (p) {}

    // Hands the plain value to the plug-in unchanged; unlike hostAutomation, no normalising is
    // needed, because the LV2 port takes values in its declared range.
    ParameterWriter automation()
    {
        return [this] (const ParameterChange& change) { plugin.setParameter (change.id.toStdString(), change.value); };
    }

    // A failed start is remembered; processBlock then does nothing, leaving the noise in the
    // block, and renderThroughLv2 reports the refusal.
    void prepareToPlay (double rate, int block) override { started = plugin.start (rate, block); }
    void releaseResources() override { plugin.stop(); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (! started)
            return;

        lv2_host::Transport transport;
        // Without a position, the transport keeps its default values; each missing field falls
        // back on its own (120 bpm, beat 0, bar 0, frame 0), and a missing metre falls back to the
        // framework's default time signature.
        if (const auto position = getPlayHead()->getPosition())
        {
            transport.playing = position->getIsPlaying();
            transport.bpm = position->getBpm().orFallback (120.0);
            transport.beat = position->getPpqPosition().orFallback (0.0);
            transport.bar = position->getBarCount().orFallback (0);
            transport.frame = position->getTimeInSamples().orFallback (0);
            const auto metre = position->getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature {});
            transport.beatsPerBar = metre.numerator;
            transport.beatUnit = metre.denominator;
        }
        plugin.setTransport (transport);

        // Incoming events go to the plug-in at their block-relative frames before the run.
        for (const auto metadata : midi)
            plugin.addMidi (metadata.samplePosition, metadata.data, metadata.numBytes);
        // The plug-in writes straight into the host block's channel pointers, so its output
        // replaces the noise.
        plugin.run (buffer.getNumSamples(), buffer.getArrayOfWritePointers());

        // What the plug-in sent goes back to the host in the block's buffer, as hosts route it on.
        midi.clear();
        // The block's MIDI is replaced by what the plug-in sent, which the renderer's MIDI
        // callback then collects as this block's output.
        for (const auto& event : plugin.sentMidi())
            midi.addEvent (event.bytes.data(), (int) event.bytes.size(), event.frame);
    }
    using juce::AudioProcessor::processBlock;

    // Public so renderThroughLv2 can report whether the plug-in instantiated.
    bool started = false;

private:
    lv2_host::Plugin& plugin;
};

Rendered renderThroughLv2 (const Performance& played, double rate, int blockSize)
{
    auto bundle = loadBundle();
    // An empty Rendered has zero blocks and no audio, so the comparisons that follow fail instead
    // of crashing.
    if (bundle == nullptr)
        return {};
    Lv2Instrument instrument (*bundle);
    auto rendered = render (instrument, played, rate, blockSizes (blockSize), true, instrument.automation());
    EXPECT_TRUE (instrument.started) << "the plug-in refused to instantiate";
    return rendered;
}
} // namespace

TEST (HostedLv2, BundleDescribesTheInstrumentItsParametersAndPresets)
{
    const auto bundle = loadBundle();
    ASSERT_NE (bundle, nullptr);
    const auto& description = bundle->description();
    StarlyreProcessor direct;

    EXPECT_EQ (description.name, "Starlyre");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.audioInputs, 0);
    EXPECT_EQ (description.audioOutputs, 2);
    EXPECT_TRUE (description.takesMidi);
    EXPECT_TRUE (description.sendsMidi);

    // The counts must match, so the bundle can list neither extra parameters nor missing ones.
    ASSERT_EQ (description.parameters.size(), starlyre::parameters::ids.size());
    for (const auto* id : starlyre::parameters::ids)
    {
        SCOPED_TRACE (id);
        const auto found = std::find_if (description.parameters.begin(), description.parameters.end(),
                                         [id] (const auto& p) { return p.id == id; });
        ASSERT_NE (found, description.parameters.end());
        auto* own = direct.parameters.getParameter (id);
        EXPECT_FLOAT_EQ (found->minimum, own->getNormalisableRange().start);
        EXPECT_FLOAT_EQ (found->maximum, own->getNormalisableRange().end);
        // The LV2 default is a plain value, so the processor's normalised default is converted
        // before the comparison.
        EXPECT_NEAR (found->defaultValue, own->convertFrom0to1 (own->getDefaultValue()), 1.0e-5f);
    }

    // Presets are compared in index order with the processor's program names.
    ASSERT_EQ (description.presets.size(), (size_t) StarlyreProcessor::presetCount);
    for (int i = 0; i < StarlyreProcessor::presetCount; ++i)
        EXPECT_EQ (description.presets[(size_t) i], direct.getProgramName (i).toStdString());
}

TEST (HostedLv2, EveryNamedValueAHostOffersSelectsThatItem)
{
    // Hosts list a parameter's scale points as a menu and send the chosen point's value as it
    // stands, in the parameter's declared range.
    const auto bundle = loadBundle();
    ASSERT_NE (bundle, nullptr);
    ASSERT_TRUE (bundle->start (48000.0, 64));
    StarlyreProcessor reader;
    std::vector<float> left (64), right (64);
    float* outputs[] { left.data(), right.data() };

    for (const auto* id : starlyre::parameters::ids)
    {
        SCOPED_TRACE (id);
        const auto& described = bundle->description().parameters;
        const auto found = std::find_if (described.begin(), described.end(), [id] (const auto& p) { return p.id == id; });
        ASSERT_NE (found, described.end());
        auto* own = reader.parameters.getParameter (id);
        // A discrete parameter must list one scale point per step; a continuous parameter must
        // list none.
        const auto named = own->isDiscrete() ? own->getNumSteps() : 0;
        ASSERT_EQ (found->scalePoints.size(), (size_t) named);

        for (int item = 0; item < named; ++item)
        {
            const auto& point = found->scalePoints[(size_t) item];
            SCOPED_TRACE (point.label);
            // Points are expected at whole steps from the minimum: with a minimum of 0, item 2
            // must have value 2.
            EXPECT_EQ (point.value, found->minimum + (float) item);
            EXPECT_LE (point.value, found->maximum);

            bundle->setParameter (id, point.value);
            // The change takes effect only during a run, so one block is run before the state is
            // read.
            bundle->run (64, outputs);
            juce::MemoryBlock saved;
            ASSERT_TRUE (saved.fromBase64Encoding (bundle->savedState()));
            // The saved state comes back as base64 and is loaded into a separate instrument, whose
            // text for the parameter must equal the point's label.
            reader.setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (own->getCurrentValueAsText().toStdString(), point.label);
            // The text the processor gives for that value directly must match the label too, not
            // only the text after the state round trip.
            EXPECT_EQ (own->getText (own->convertTo0to1 (point.value), 1024).toStdString(), point.label);
        }
    }
}

struct Case
{
    double sampleRate;
    int blockSize; // 0: sizes varying at random
};

void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.sampleRate << " Hz, " << (c.blockSize > 0 ? std::to_string (c.blockSize) : "varying") << " blocks";
}

class HostedLv2Renders : public testing::TestWithParam<Case>
{
};

TEST_P (HostedLv2Renders, ThePerformanceAsTheProcessorRendersIt)
{
    const auto [rate, size] = GetParam();
    const auto played = performance();
    const auto expected = renderDirectly (played, rate, blockSizes (size));
    const auto hosted = renderThroughLv2 (played, rate, size);

    ASSERT_GT (expected.audio.getMagnitude (0, expected.audio.getNumSamples()), 0.05f);
    EXPECT_EQ (hosted.blocks, expected.blocks);
    EXPECT_EQ (hosted.blocksWithBadSamples, 0);
    EXPECT_LE (largestDifference (hosted.audio, expected.audio), hostedTolerance);
}

// A small spread of rates and sizes, covering single-sample, large and varying blocks.
INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, HostedLv2Renders,
                          testing::Values (Case { 44100.0, 1 }, Case { 44100.0, 4096 }, Case { 48000.0, 64 },
                                           Case { 48000.0, 0 }, Case { 96000.0, 512 }),
                          [] (const testing::TestParamInfo<Case>& testCase)
                          {
                              // Gives names such as 48000Hz_block64 or 48000Hz_varyingBlocks.
                              return juce::String ((int) testCase.param.sampleRate).toStdString() + "Hz_"
                                     + (testCase.param.blockSize > 0 ? "block" + std::to_string (testCase.param.blockSize)
                                                                 : std::string ("varyingBlocks"));
                          });

TEST (HostedLv2, ControllersArriveAtTheirOwnSamples)
{
    // LV2 carries MIDI as timed events, so the strum plate's strings sound where they were played.
    const auto played = strumControlPerformance();
    // Compared with the direct render using its default as-played timing, unlike the VST3 case,
    // which moves controllers to the block start.
    const auto hosted = renderThroughLv2 (played, 48000.0, 0);
    EXPECT_EQ (hosted.blocksWithBadSamples, 0);
    EXPECT_LE (largestDifference (hosted.audio, renderDirectly (played, 48000.0, blockSizes (0)).audio), hostedTolerance);
}

TEST (HostedLv2, SendsTheNotesTheProcessorSendsWithMidiOutOn)
{
    const auto played = midiOutPerformance();
    // LV2 delivers controllers at their own frames, so the reference render keeps them as played.
    const auto expected = renderDirectly (played, 48000.0, blockSizes (0));
    const auto hosted = renderThroughLv2 (played, 48000.0, 0);

    ASSERT_GT (expected.sent.size(), 20u);
    EXPECT_TRUE (hosted.sent == expected.sent) << hosted.sent.size() << " messages, expected " << expected.sent.size();
    EXPECT_LE (largestDifference (hosted.audio, expected.audio), hostedTolerance);
}

TEST (HostedLv2, BypassThroughTheEnabledPortEndsOpenNotesAndThenSendsNothing)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->start (rate, blockSize));
    // MIDI out is switched on before the first block, so the notes the plug-in plays are also sent
    // out as MIDI.
    plugin->setParameter ("midiOut", 1.0f);

    std::vector<float> left (blockSize), right (blockSize);
    float* outputs[] { left.data(), right.data() };
    checkBypass (
        [&] (bool bypassed, int key) {
            // The enabled port is set on every block, so unbypassed and bypassed runs are both
            // driven the same way.
            EXPECT_TRUE (plugin->setEnabled (! bypassed)) << "the bundle has no lv2:enabled port";
            if (key >= 0)
            {
                // A note-on on channel 1 with velocity 100, placed at the block's first frame.
                const std::uint8_t on[] { 0x90, (std::uint8_t) key, 100 };
                plugin->addMidi (0, on, 3);
            }
            plugin->run (blockSize, outputs);
            // Copies only the left channel, the one checkBypass looks at, together with the
            // messages sent during this run.
            BypassBlock block { left, {} };
            for (const auto& event : plugin->sentMidi())
                block.sent.push_back (event.bytes);
            return block;
        },
        rate, blockSize);
    plugin->stop();
}
