#pragma once

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace standalone_test
{
/** Stereo audio taken from a JACK server. */
struct Recording
{
    double sampleRate = 0.0;
    std::vector<float> left, right;

    size_t frames() const noexcept { return left.size(); }
    std::vector<float> mono() const;
};

/** A JACK client with two input ports that records what another client plays. */
class JackRecorder
{
public:
    static constexpr const char* clientName = "starlyre-recorder";

    /** Joins the named server, trying until the timeout; nullptr with the reason on failure. */
    static std::unique_ptr<JackRecorder> join (const std::string& server, double timeoutSeconds, double maxSeconds,
                                               std::string& error);
    ~JackRecorder();

    /** Waits for the client's output ports (out_1, out_2) and listens to them. */
    bool listenTo (const std::string& client, double timeoutSeconds, std::string& error);

    void start() noexcept { recording.store (true); }
    Recording stop();

private:
    JackRecorder (jack_client_t*, size_t capacity);
    static int process (jack_nframes_t, void*);

    jack_client_t* client;
    jack_port_t* inputs[2] {};
    std::vector<float> left, right; // preallocated: the process callback only copies
    std::atomic<size_t> written { 0 };
    std::atomic<bool> recording { false };
};
} // namespace standalone_test
