#pragma once

#include "engine/Chords.h"
#include "instruments/ControllerMap.h"

/** What the controller map's eight action slots do in this instrument. The map only numbers
    them; the dispatch acts on these meanings and the window names them for the controller setup. */
namespace starlyre::controllerSlots
{
/** Action slots 0 to 5 choose the chord type of the same number; the augmented type has no pad. */
constexpr int chordTypeActions = 6;
constexpr int strumUpAction = chordTypeActions;
constexpr int strumDownAction = strumUpAction + 1;

static_assert (chordTypeActions <= chordTypeCount, "a pad per chord type at most");
static_assert (strumDownAction + 1 == instruments::ControllerMap::actionSlotCount, "every action slot has a meaning");

constexpr bool choosesChordType (int action) noexcept { return action >= 0 && action < chordTypeActions; }
} // namespace starlyre::controllerSlots
