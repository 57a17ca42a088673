#pragma once

#include "Performance.h"

#include <vector>

namespace starlyre::render
{
/** The built-in demo: a preset, the settings it starts from, and about twenty seconds of playing. */
struct Demo
{
    int preset = 1; // as the user counts
    std::vector<ParameterChange> settings;
    Performance performance;
};

/** A chord progression over the rhythm machine and automatic bass, each chord swept across
    the strings, closing on a chord left to ring. */
Demo demoPerformance();
} // namespace starlyre::render
