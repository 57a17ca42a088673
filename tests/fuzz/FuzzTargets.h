#pragma once

// The fuzz targets' entry functions. libFuzzer calls one through LLVMFuzzerTestOneInput
// (FuzzMain.cpp); the test suite calls all of them on the committed inputs (ReplayTest.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace starlyre::fuzz
{
/** Bytes into setStateInformation, then a block and a save/restore round trip. */
int stateInput (const std::uint8_t* data, std::size_t size);
/** Bytes as a controller profile file, or as text of a state record, into the controller map. */
int profileInput (const std::uint8_t* data, std::size_t size);
/** Bytes as a session: blocks of raw MIDI, parameter changes, requests, presets and learns. */
int midiInput (const std::uint8_t* data, std::size_t size);
/** Bytes as messages and knob values for the controller map, with learns begun and cancelled. */
int controllerInput (const std::uint8_t* data, std::size_t size);
/** Bytes as a user preset file: read all-or-nothing, then written back. */
int presetInput (const std::uint8_t* data, std::size_t size);

/** A broken promise found by a target: says which and stops the process, as a crash would. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "Fuzz check failed: %s\n", what);
    std::abort();
}

inline void check (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

/** Reads the input front to back; past its end every read is 0. */
class ByteReader
{
public:
    ByteReader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool empty() const { return position >= size; }

    std::uint8_t byte() { return empty() ? 0 : data[position++]; }

    std::uint32_t bits (int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | byte();
        return value;
    }

    /** A number from low to high, both included. */
    int number (int low, int high)
    {
        const auto span = (std::uint32_t) (high - low) + 1u;
        return low + (int) (bits (span > 256 ? (span > 65536 ? 4 : 2) : 1) % span);
    }

    bool flag() { return (byte() & 1) != 0; }

    /** Any float bit pattern (NaN, infinities, huge values included). */
    float anyFloat()
    {
        const auto raw = bits (4);
        float value;
        std::memcpy (&value, &raw, sizeof value);
        return value;
    }

    /** A value from 0 to 1 in 1/255 steps, or now and then any float at all. */
    float normalised() { return byte() == 255 ? anyFloat() : (float) byte() / 255.0f; }

    /** The rest of the input. */
    const std::uint8_t* rest (std::size_t& count)
    {
        count = empty() ? 0 : size - position;
        const auto* start = data + (empty() ? size : position);
        position = size;
        return start;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};
} // namespace starlyre::fuzz
