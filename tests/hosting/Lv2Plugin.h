#pragma once

// A small LV2 host on lilv, the way LV2 hosts load plug-ins: plain C++, no framework types,
// so that it builds against the system's lilv alone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lv2_host
{
/** What a plug-in's bundle says about it, read without instantiating it. */
struct Description
{
    /** A named value a host may offer in a menu; the value is what the host sends for it. */
    struct ScalePoint
    {
        std::string label;
        float value = 0;
    };

    struct Parameter
    {
        std::string id; // the part of the parameter's URI after the plug-in's URI and ':'
        float minimum = 0, maximum = 0, defaultValue = 0;
        std::vector<ScalePoint> scalePoints; // in the order of their values
    };

    std::string name;
    bool isInstrument = false;
    int audioInputs = 0;
    int audioOutputs = 0;
    bool takesMidi = false;
    bool sendsMidi = false; // an output atom port that carries MIDI events
    std::vector<Parameter> parameters;
    std::vector<std::string> presets;
};

/** Where the play head is for the next run. */
struct Transport
{
    bool playing = false;
    double bpm = 120.0;
    double beat = 0.0;
    std::int64_t bar = 0;
    std::int64_t frame = 0;
    int beatsPerBar = 4;
    int beatUnit = 4;
};

class Plugin
{
public:
    /** Loads the bundle and finds the plug-in; the error says why when it returns nothing. */
    static std::unique_ptr<Plugin> load (const std::string& bundleFolder, const std::string& uri, std::string& error);
    ~Plugin();

    const Description& description() const;

    /** Instantiates and activates the plug-in for a rate and largest block; false if it refuses. */
    bool start (double sampleRate, int largestBlock);
    void stop();

    // Input for the next run, all at frames within it.
    void setTransport (const Transport& transport);
    void setParameter (const std::string& id, float plainValue);
    void addMidi (int frame, const std::uint8_t* bytes, int size);
    /** The host's bypass: the port designated lv2:enabled, set to 0 while bypassed. False when there is none. */
    bool setEnabled (bool enabled);

    /** Runs one block into the given output channels; clears the queued input. */
    void run (int frames, float* const* outputs);

    struct SentMidi
    {
        int frame;
        std::vector<std::uint8_t> bytes;
    };

    /** The MIDI events the plug-in wrote to its output port in the last run, in order. */
    const std::vector<SentMidi>& sentMidi() const;

    /** The state the plug-in hands a host that saves the session through the LV2 state
        interface: the text of its one string property, or empty when it stores none. */
    std::string savedState();

private:
    struct State;
    explicit Plugin (std::unique_ptr<State>);
    std::unique_ptr<State> state;
};
} // namespace lv2_host
