#pragma once

// The built plug-ins loaded through the framework's own plug-in hosting, as a DAW loads them.
#include "HostedRendering.h"

namespace hosting_test
{
enum class Format
{
    vst3,
    lv2
};

const char* nameOf (Format format);

/** The formats this build hosts: LV2 bundles are built on Linux only. */
std::vector<Format> hostedFormats();

/** Loads the built bundle of a format; nothing when the framework cannot find or open it. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate = 48000.0, int blockSize = 512);

/** The plug-in's parameter for one of the instrument's IDs, under the name the format gives it:
    VST3 numbers parameters by a hash of the ID, LV2 names them by URI. */
juce::AudioProcessorParameter* hostedParameter (Format format, juce::AudioPluginInstance& plugin, const juce::String& id);

/** Automation as the host sends it: a plain value normalised the way the format's host does. */
ParameterWriter hostAutomation (Format format, juce::AudioPluginInstance& plugin);

/** Renders through the hosted plug-in, with every block handed over full of noise. */
Rendered renderHosted (Format format, juce::AudioPluginInstance& plugin, const Performance& played, double sampleRate,
                       BlockSizes sizes);
} // namespace hosting_test
