#pragma once

#include <juce_core/juce_core.h>

/** Names of the controller map's state record, shared by the record and the profile files. */
namespace instruments::recordids
{
inline const juce::Identifier controllerMap { "ControllerMap" };
inline const juce::Identifier binding { "Binding" };
inline const juce::Identifier version { "version" };
inline const juce::Identifier profile { "profile" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier slot { "slot" };
inline const juce::Identifier kind { "kind" };
inline const juce::Identifier channel { "channel" };
inline const juce::Identifier number { "number" };
inline const juce::Identifier mode { "mode" };
inline const juce::Identifier pickup { "pickup" };
} // namespace instruments::recordids
