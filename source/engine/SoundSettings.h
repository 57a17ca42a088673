#pragma once

#include <cstdint>

namespace starlyre
{
/** Sound controls handed to every render call; the Synth validates each field. */
struct SoundSettings
{
    std::int32_t voice = 0;
    float tone = 0.5f;
    float sustain = 1.4f;
    float chordLevel = 0.3f;
    float harpLevel = 0.65f;
    float drumLevel = 0.35f;
    float bassLevel = 0.32f;
    float space = 0.15f;
    float volume = -12.0f;
};
} // namespace starlyre
