/*
 * Loads a built plug-in bundle through the framework's plug-in formats, finds a hosted parameter
 * by the ID its format gives it, and turns the performance's plain parameter values into what each
 * format's host would send. renderHosted ties these together: it passes the loaded plug-in to the
 * shared renderer with noisy blocks, along with a writer from hostAutomation that looks each
 * parameter up again on every change.
 */
#include "FrameworkHosting.h"
#include "PluginLocations.h"

#include <gtest/gtest.h>

namespace hosting_test
{
const char* nameOf (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

std::vector<Format> hostedFormats()
{
    // The macro is a compile-time constant, so this plain if still compiles both branches; when it
    // is 0, only VST3 cases run.
    if (JUCE_PLUGINHOST_LV2)
        return { Format::vst3, Format::lv2 };
    return { Format::vst3 };
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginFormat> host;

    if (format == Format::vst3)
    {
        host = std::make_unique<juce::VST3PluginFormat>();
        host->findAllTypesForFile (types, vst3Bundle());
    }
#if JUCE_PLUGINHOST_LV2
    else
    {
        // LV2 plug-ins are known by URI once the folder holding their bundle has been searched.
        host = std::make_unique<juce::LV2PluginFormat>();
        host->searchPathsForPlugins (juce::FileSearchPath (juce::File (lv2Bundle()).getParentDirectory().getFullPathName()),
                                     false, false);
        host->findAllTypesForFile (types, STARLYRE_LV2_URI);
    }
#endif

    // No type or several types both count as not found, so the caller's null check reports a
    // bundle that could not be read.
    if (types.size() != 1)
        return nullptr;

    juce::String error;
    auto instance = host->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    // A reported error adds a test failure, but the instance is still returned, and it may be
    // null.
    if (error.isNotEmpty())
        ADD_FAILURE() << error;
    return instance;
}

juce::AudioProcessorParameter* hostedParameter (Format format, juce::AudioPluginInstance& plugin, const juce::String& id)
{
    // hashCode can be negative; casting to uint32 and masking the top bit turns it into a
    // non-negative decimal string.
    const auto hostedId = format == Format::vst3 ? juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu)
                                                 : "des:" + juce::String (STARLYRE_LV2_URI) + ":" + id;
    // A linear search on every call; parameters that are not HostedAudioProcessorParameter have no
    // ID to match and are skipped.
    for (auto* parameter : plugin.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == hostedId)
                return parameter;
    return nullptr;
}

ParameterWriter hostAutomation (Format format, juce::AudioPluginInstance& plugin)
{
    // A separate instrument, used only for its parameter ranges and kept alive by the writer's
    // copy of the shared pointer; plugin is captured by reference and must outlive the writer.
    auto ranges = std::make_shared<StarlyreProcessor>();
    return [format, &plugin, ranges] (const ParameterChange& change)
    {
        auto* target = hostedParameter (format, plugin, change.id);
        const auto* own = ranges->parameters.getParameter (change.id);
        // Changes to IDs that either side lacks are dropped silently.
        if (target == nullptr || own == nullptr)
            return;

        // VST3 carries the plug-in's own normalised values; the LV2 host spreads the declared
        // minimum to maximum evenly and sends the plain value on.
        const auto& range = own->getNormalisableRange();
        // For a plain range 0 to 10, a value of 4 becomes 0.4 for LV2; VST3 instead uses the
        // parameter's own mapping, which need not be linear.
        target->setValueNotifyingHost (format == Format::vst3 ? own->convertTo0to1 (change.value)
                                                              : (change.value - range.start) / (range.end - range.start));
    };
}

Rendered renderHosted (Format format, juce::AudioPluginInstance& plugin, const Performance& played, double sampleRate,
                       BlockSizes sizes)
{
    return render (plugin, played, sampleRate, sizes, true, hostAutomation (format, plugin));
}
} // namespace hosting_test
