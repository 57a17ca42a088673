#pragma once

// What the fuzz targets share: a block that must play soundly and the promises that hold for
// any processor state.
#include "processor/PluginProcessor.h"

namespace starlyre::fuzz
{
/** Renders one block; true when every sample is finite and within the soft-clip bound. */
bool rendersSoundly (StarlyreProcessor& processor, int samples = 256);

/** Sounds a chord from a MIDI key so that the state under test has something playing. */
void playChord (StarlyreProcessor& processor);

/** Every parameter finite and in its range, the program 0 to 5, the controller map consistent. */
void checkSettled (StarlyreProcessor& processor);

/** No slot of the map breaks the field rules and no source is bound twice. */
void checkMapConsistent (const instruments::ControllerMap& map);
} // namespace starlyre::fuzz
