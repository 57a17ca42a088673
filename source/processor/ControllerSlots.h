#pragma once

#include "engine/Chords.h"
#include "instruments/ControllerMap.h"
#include "processor/Parameters.h"

/** What the controller map's eight action slots do in this instrument. The map only numbers
    them; the dispatch acts on these meanings and the controller setup shows their names. */
namespace starlyre::controllerSlots
{
/** Action slots 0 to 5 choose the chord type of the same number; the augmented type has no pad. */
constexpr int chordTypeActions = 6;
constexpr int strumUpAction = chordTypeActions;
constexpr int strumDownAction = strumUpAction + 1;

static_assert (chordTypeActions <= chordTypeCount, "a pad per chord type at most");
static_assert (strumDownAction + 1 == instruments::ControllerMap::actionSlotCount, "every action slot has a meaning");

constexpr bool choosesChordType (int action) noexcept { return action >= 0 && action < chordTypeActions; }

/** The action slots' names in the controller setup: a chord-type pad says what the chord-type
    menu says. */
inline juce::StringArray actionNames()
{
    auto names = parameters::chordTypeMenuTexts();
    names.removeRange (chordTypeActions, names.size() - chordTypeActions);
    names.addArray ({ "Strum up", "Strum down" });
    return names;
}
} // namespace starlyre::controllerSlots
