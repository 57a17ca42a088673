// What only VST3 hosting shows: state moving between hosted instances and the processor, the
// host's timing of MIDI controllers, and automation from another thread while blocks render.
#include "BypassCheck.h"
#include "FrameworkHosting.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace hosting_test;

namespace
{
constexpr auto vst3 = Format::vst3;

/** The processor's own state blob, as VST3 carries it: the component state of the host's document. */
juce::MemoryBlock asHostState (const juce::MemoryBlock& processorState)
{
    juce::XmlElement document ("VST3PluginState");
    document.createNewChildElement ("IComponent")->addTextElement (processorState.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (document, blob);
    return blob;
}

juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (const auto document = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* child = document->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

/** A state far from the defaults: a preset, then controls the preset leaves alone, and the
    legacy controller map. A hosted plug-in takes a program change with its next block, together
    with whatever else the host queued, so one block goes by before anything else changes. */
void changeEverything (juce::AudioProcessor& processor, const ParameterWriter& write)
{
    processor.setCurrentProgram (3);
    settle (processor);
    for (const ParameterChange& change : { ParameterChange { 0.0, "volume", -7.5f }, { 0.0, "octave", 1.0f },
                                           { 0.0, "tempo", 93.5f }, { 0.0, "autoStrum", 0.0f },
                                           { 0.0, "midiEnabled", 1.0f } })
        write (change);
}
} // namespace

// Playing moves an instance on (its percussion noise runs on from render to render), so every
// comparison here is between instances rendering for the first time. The state holds the legacy
// controller map, so the direct renders get controllers as the VST3 host delivers them.
TEST (HostedVst3, StateMovesBetweenHostedInstancesAndTheProcessorBothWays)
{
    constexpr double rate = 48000.0;
    const auto played = performance();
    const auto sizes = [] { return BlockSizes::fixed (512); };
    const auto renderDirectlyFrom = [&] (const juce::MemoryBlock& state)
    { return renderDirectly (played, rate, sizes(), &state, ControllerTiming::asVst3HostDelivers); };

    // Hosted to hosted: a fresh instance restored from the state plays as the one that saved it.
    auto saving = loadPlugin (vst3);
    ASSERT_NE (saving, nullptr);
    changeEverything (*saving, hostAutomation (vst3, *saving));
    juce::MemoryBlock saved;
    saving->getStateInformation (saved);
    const auto savingPlays = renderHosted (vst3, *saving, played, rate, sizes());

    auto restored = loadPlugin (vst3);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (largestDifference (renderHosted (vst3, *restored, played, rate, sizes()).audio, savingPlays.audio), 0.0f);

    // Hosted to the processor: after playing, the state also holds what the performance changed.
    juce::MemoryBlock afterPlaying;
    saving->getStateInformation (afterPlaying);
    const auto component = componentState (afterPlaying);
    ASSERT_TRUE (StarlyreProcessor().canRestoreState (component.getData(), (int) component.getSize()));
    auto restoredAfterPlaying = loadPlugin (vst3);
    restoredAfterPlaying->setStateInformation (afterPlaying.getData(), (int) afterPlaying.getSize());
    EXPECT_LE (largestDifference (renderHosted (vst3, *restoredAfterPlaying, played, rate, sizes()).audio,
                                  renderDirectlyFrom (component).audio),
               hostedTolerance);

    // The processor to hosted.
    StarlyreProcessor source;
    changeEverything (source, directAutomation (source));
    juce::MemoryBlock processorState;
    source.getStateInformation (processorState);
    auto fromProcessor = loadPlugin (vst3);
    const auto wrapped = asHostState (processorState);
    fromProcessor->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    // What the host shows after each restore is what the state holds.
    StarlyreProcessor playedState, processorSaved;
    playedState.setStateInformation (component.getData(), (int) component.getSize());
    processorSaved.setStateInformation (processorState.getData(), (int) processorState.getSize());
    for (const auto* id : starlyre::parameters::ids)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (hostedParameter (vst3, *restoredAfterPlaying, id)->getValue(), playedState.parameters.getParameter (id)->getValue());
        EXPECT_EQ (hostedParameter (vst3, *fromProcessor, id)->getValue(), processorSaved.parameters.getParameter (id)->getValue());
    }
    EXPECT_EQ (playedState.parameters.getParameter ("midiEnabled")->getValue(), 1.0f);
    EXPECT_EQ (restoredAfterPlaying->getCurrentProgram(), 3);
    EXPECT_EQ (fromProcessor->getCurrentProgram(), 3);

    EXPECT_LE (largestDifference (renderHosted (vst3, *fromProcessor, played, rate, sizes()).audio,
                                  renderDirectlyFrom (processorState).audio),
               hostedTolerance);
}

TEST (HostedVst3, ControllersArriveAtTheStartOfTheirBlockAsTheHostSendsThem)
{
    constexpr double rate = 44100.0;
    const auto played = strumControlPerformance();
    for (const int size : { 64, 0 })
    {
        SCOPED_TRACE (size);
        auto plugin = loadPlugin (vst3, rate, size > 0 ? size : 1024);
        ASSERT_NE (plugin, nullptr);
        const auto hosted = renderHosted (vst3, *plugin, played, rate, blockSizes (size));

        EXPECT_LE (largestDifference (hosted.audio, renderDirectly (played, rate, blockSizes (size), nullptr,
                                                                    ControllerTiming::asVst3HostDelivers)
                                                        .audio),
                   hostedTolerance);
        // Played at their own samples, the strum plate's strings sound elsewhere: the timing
        // above is the host's, not something the plug-in does.
        EXPECT_GT (largestDifference (hosted.audio, renderDirectly (played, rate, blockSizes (size)).audio), 1.0e-3f);
    }
}

TEST (HostedVst3, AutomationFromAnotherThreadChangesOnlyItsParameter)
{
    constexpr double rate = 48000.0;
    const auto played = performance();
    auto plugin = loadPlugin (vst3);
    ASSERT_NE (plugin, nullptr);
    auto* tempo = hostedParameter (vst3, *plugin, "tempo");

    // The internal tempo is moved all the time; the play head's tempo is followed, so the
    // sound must stay exactly the same.
    std::atomic<bool> rendering { true };
    std::atomic<float> lastWritten { -1.0f };
    std::thread automation ([&]
    {
        std::mt19937 random (99);
        while (rendering.load())
        {
            const float value = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
            tempo->setValueNotifyingHost (value);
            lastWritten.store (value);
            std::this_thread::yield();
        }
    });
    const auto hosted = renderHosted (vst3, *plugin, played, rate, BlockSizes::varying (256, 5u));
    rendering.store (false);
    automation.join();
    settle (*plugin); // the host hands the last value over with the next block

    StarlyreProcessor direct;
    const auto expected = render (direct, played, rate, BlockSizes::varying (256, 5u), false, directAutomation (direct));
    EXPECT_EQ (hosted.blocksWithBadSamples, 0);
    EXPECT_LE (largestDifference (hosted.audio, expected.audio), hostedTolerance);

    // The plug-in's parameters, read through the state it saves, are the directly rendered
    // processor's, but for the tempo the other thread wrote last.
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    const auto component = componentState (hostState);
    StarlyreProcessor inside;
    ASSERT_TRUE (inside.canRestoreState (component.getData(), (int) component.getSize()));
    inside.setStateInformation (component.getData(), (int) component.getSize());

    auto* ownTempo = inside.parameters.getParameter ("tempo");
    EXPECT_NEAR (ownTempo->getValue(), ownTempo->convertTo0to1 (ownTempo->convertFrom0to1 (lastWritten.load())), 1.0e-6);
    for (const auto* id : starlyre::parameters::ids)
        if (juce::String (id) != "tempo")
            EXPECT_EQ (inside.parameters.getParameter (id)->getValue(), direct.parameters.getParameter (id)->getValue()) << id;
}

TEST (HostedVst3, BypassThroughTheWrappersParameterEndsOpenNotesAndThenSendsNothing)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    auto plugin = loadPlugin (vst3, rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    plugin->prepareToPlay (rate, blockSize);
    hostAutomation (vst3, *plugin) ({ 0.0, "midiOut", 1.0f });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    checkBypass (
        [&] (bool bypassed, int key) {
            bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
            buffer.clear();
            midi.clear();
            if (key >= 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
            plugin->processBlock (buffer, midi);
            BypassBlock block { std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize), {} };
            for (const auto metadata : midi)
                block.sent.emplace_back (metadata.data, metadata.data + metadata.numBytes);
            return block;
        },
        rate, blockSize);
    plugin->releaseResources();
}
