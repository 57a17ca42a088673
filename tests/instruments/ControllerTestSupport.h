#pragma once

#include "FrameworkAssertions.h"
#include "instruments/ControllerMap.h"

#include <gtest/gtest.h>

#include <string>

namespace instruments::test
{
using Binding = ControllerMap::Binding;
using Bindings = ControllerMap::Bindings;
using MatchKind = ControllerMap::MatchKind;
using Status = ControllerMap::Status;
using ProfileKind = ControllerMap::ProfileKind;

inline Binding noteSource (int channel, int number)
{
    return { 1, channel, number, 0, true };
}

inline Binding ccSource (int channel, int number, int mode = 0, bool pickup = true)
{
    return { 2, channel, number, mode, pickup };
}

inline juce::MidiMessage noteOn (int channel, int number, int velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, number, (juce::uint8) velocity);
}

inline juce::MidiMessage noteOff (int channel, int number)
{
    return juce::MidiMessage::noteOff (channel, number);
}

inline juce::MidiMessage controller (int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

/** A channel message cut to its first two bytes, as a damaged device may send it. The framework
    asserts on making one, which is expected here. */
inline juce::MidiMessage truncatedMessage (int status, int number)
{
    const starlyre::test::ExpectedFrameworkAssertions expected;
    return juce::MidiMessage (status, number);
}

inline ControllerMap makeMap (bool strumSlot = true)
{
    return ControllerMap ("Starlyre", strumSlot, juce::File());
}

/** The whole mapping as one comparable text: kind, display name and every binding. */
inline std::string mappingText (const ControllerMap& map)
{
    auto text = std::to_string ((int) map.profileKind()) + " " + map.profileDisplayName().toStdString();

    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
        text += " " + std::to_string (map.binding (slot).pack());

    return text;
}

/** Every published binding obeys the field rules and no source is used twice. */
inline void expectConsistentMapping (const ControllerMap& map)
{
    for (int slot = 0; slot < ControllerMap::slotCount; ++slot)
    {
        const auto b = map.binding (slot);
        EXPECT_TRUE (ControllerMap::followsFieldRules (slot, b)) << "slot " << slot;

        for (int other = 0; other < slot; ++other)
            EXPECT_FALSE (map.binding (other).sameSource (b)) << "slots " << other << " and " << slot;
    }
}

/** A fresh folder under the system's temporary folder, removed afterwards. The name is random:
    CTest runs test programs side by side, and a name merely free when asked can be taken by
    another one before this creates it. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("controller-map-test-"
                                                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                                                ""))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File& get() const { return folder; }
    juce::File child (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
} // namespace instruments::test
