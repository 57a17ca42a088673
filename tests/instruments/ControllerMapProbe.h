#pragma once

#include "instruments/ControllerMap.h"

namespace instruments
{
/** What the audio thread matches each slot against, read for the tests. */
struct ControllerMapProbe
{
    static ControllerMap::Binding snapshotBinding (const ControllerMap& map, int slot)
    {
        return ControllerMap::Binding::unpack (map.snapshot.at ((size_t) slot));
    }
};
} // namespace instruments
