// The built VST3 and LV2 plug-ins, loaded through the framework's plug-in hosting as a DAW loads
// them, show the instrument's identity and render what the processor renders directly.
#include "FrameworkHosting.h"
#include "processor/Parameters.h"
#include "processor/Version.h"

#include <gtest/gtest.h>

using namespace hosting_test;

namespace hosting_test
{
void PrintTo (Format format, std::ostream* out) { *out << nameOf (format); }
} // namespace hosting_test

class FrameworkHosted : public testing::TestWithParam<Format>
{
};

TEST_P (FrameworkHosted, ShowsTheInstrumentsIdentityParametersProgramsAndBuses)
{
    const auto format = GetParam();
    auto plugin = loadPlugin (format);
    ASSERT_NE (plugin, nullptr);
    StarlyreProcessor direct;

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Starlyre");
    EXPECT_EQ (description.manufacturerName, "Kiv Instruments");
    EXPECT_TRUE (description.isInstrument);
    // The framework's LV2 hosting reads no version from a bundle (the bundle states it as lv2:minorVersion
    // and lv2:microVersion); a VST3 host shows the version the plug-in reports.
    if (format == Format::vst3)
        EXPECT_EQ (description.version, starlyre::version);

    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 0), 2);

    for (const auto* id : starlyre::parameters::ids)
    {
        SCOPED_TRACE (id);
        auto* hosted = hostedParameter (format, *plugin, id);
        auto* own = direct.parameters.getParameter (id);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getName (100), own->getName (100));
        EXPECT_TRUE (hosted->isAutomatable());

        if (format == Format::vst3)
        {
            // VST3 shows the plug-in's own normalised values and texts, so its range is the plug-in's.
            EXPECT_EQ (hosted->getDefaultValue(), own->getDefaultValue());
            for (const float normalised : { 0.0f, 0.5f, 1.0f })
                EXPECT_EQ (hosted->getText (normalised, 100), own->getText (normalised, 100)) << normalised;
        }
        else
        {
            // LV2 declares plain minimum, maximum and default; the host spreads them evenly.
            const auto& range = own->getNormalisableRange();
            EXPECT_NEAR (range.start + hosted->getDefaultValue() * (range.end - range.start),
                         own->convertFrom0to1 (own->getDefaultValue()), 1.0e-4f);
        }
    }

    // Besides those, only what the wrappers add: bypass, program change and (VST3) MIDI controllers.
    int instrumentParameters = 0;
    for (auto* parameter : plugin->getParameters())
    {
        const auto name = parameter->getName (100);
        if (parameter != plugin->getBypassParameter() && name != "Program" && ! name.startsWith ("MIDI CC "))
            ++instrumentParameters;
    }
    EXPECT_EQ (instrumentParameters, starlyre::parameters::count);

    juce::StringArray hostedPrograms, ownPrograms;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        hostedPrograms.add (plugin->getProgramName (i));
    for (int i = 0; i < direct.getNumPrograms(); ++i)
        ownPrograms.add (direct.getProgramName (i));
    if (format == Format::lv2)
        hostedPrograms.sort (false); // LV2 presets come in no particular order
    EXPECT_EQ (hostedPrograms, ownPrograms);
}

TEST_P (FrameworkHosted, SendsTheNotesTheProcessorSendsWithMidiOutOn)
{
    const auto format = GetParam();
    auto plugin = loadPlugin (format, 48000.0, 1024);
    ASSERT_NE (plugin, nullptr);

    const auto played = midiOutPerformance();
    const auto timing = format == Format::vst3 ? ControllerTiming::asVst3HostDelivers : ControllerTiming::asPlayed;
    const auto expected = renderDirectly (played, 48000.0, blockSizes (0), nullptr, timing);
    const auto hosted = renderHosted (format, *plugin, played, 48000.0, blockSizes (0));

    ASSERT_GT (expected.sent.size(), 20u);
    EXPECT_TRUE (hosted.sent == expected.sent) << hosted.sent.size() << " messages, expected " << expected.sent.size();
    EXPECT_LE (largestDifference (hosted.audio, expected.audio), hostedTolerance);
}

INSTANTIATE_TEST_SUITE_P (Formats, FrameworkHosted, testing::ValuesIn (hostedFormats()),
                          [] (const testing::TestParamInfo<Format>& testCase) { return std::string (nameOf (testCase.param)); });

struct Case
{
    Format format;
    double sampleRate;
    int blockSize; // 0: sizes varying at random
};

void PrintTo (const Case& c, std::ostream* out)
{
    *out << nameOf (c.format) << " at " << c.sampleRate << " Hz, " << (c.blockSize > 0 ? std::to_string (c.blockSize) : "varying")
         << " blocks";
}

class FrameworkHostedRenders : public testing::TestWithParam<Case>
{
};

TEST_P (FrameworkHostedRenders, ThePerformanceAsTheProcessorRendersIt)
{
    const auto [format, sampleRate, blockSize] = GetParam();
    auto plugin = loadPlugin (format, sampleRate, blockSize > 0 ? blockSize : 1024);
    ASSERT_NE (plugin, nullptr);

    const auto played = performance();
    const auto expected = renderDirectly (played, sampleRate, blockSizes (blockSize));
    const auto hosted = renderHosted (format, *plugin, played, sampleRate, blockSizes (blockSize));

    ASSERT_GT (expected.audio.getMagnitude (0, expected.audio.getNumSamples()), 0.05f);
    EXPECT_EQ (hosted.blocks, expected.blocks);
    EXPECT_EQ (hosted.blocksWithBadSamples, 0);
    EXPECT_LE (largestDifference (hosted.audio, expected.audio), hostedTolerance);
}

namespace
{
std::vector<Case> renderCases()
{
    std::vector<Case> cases;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int size : { 1, 64, 512, 4096, 0 })
            cases.push_back ({ Format::vst3, rate, size });

    // The framework's LV2 hosting runs the same code paths; a few cases show it agrees.
    if (hostedFormats().size() > 1)
        for (const auto& [rate, size] : { std::pair { 44100.0, 64 }, { 48000.0, 0 }, { 96000.0, 512 } })
            cases.push_back ({ Format::lv2, rate, size });
    return cases;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, FrameworkHostedRenders, testing::ValuesIn (renderCases()),
                          [] (const testing::TestParamInfo<Case>& testCase)
                          {
                              return std::string (nameOf (testCase.param.format)) + "_"
                                     + std::to_string ((int) testCase.param.sampleRate) + "Hz_"
                                     + (testCase.param.blockSize > 0 ? "block" + std::to_string (testCase.param.blockSize)
                                                                 : std::string ("varyingBlocks"));
                          });
