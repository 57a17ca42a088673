// Recording a JACK client's output into memory.
#include "JackRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace standalone_test
{
namespace
{
using Clock = std::chrono::steady_clock;

// A deadline that many seconds from now, in whole milliseconds: 2.5 becomes 2500 ms.
Clock::time_point after (double seconds)
{
    return Clock::now() + std::chrono::milliseconds ((long) (seconds * 1000.0));
}
} // namespace

// Averages the channels frame by frame; stop builds left and right from one count, so their
// lengths agree.
std::vector<float> Recording::mono() const
{
    std::vector<float> sum (frames());
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = 0.5f * (left[i] + right[i]);
    return sum;
}

std::unique_ptr<JackRecorder> JackRecorder::join (const std::string& server, double timeoutSeconds,
                                                  double maxSeconds, std::string& error)
{
    // The library reports every refused attempt on stderr; the failure is reported here instead.
    jack_set_error_function ([] (const char*) {});
    // Retries every 100 ms until the deadline; JackNoStartServer makes the open fail while the
    // named server is not yet up instead of launching one.
    const auto deadline = after (timeoutSeconds);
    jack_status_t status {};
    jack_client_t* client = nullptr;
    while (client == nullptr && Clock::now() < deadline)
    {
        client = jack_client_open (clientName, (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                   server.c_str());
        if (client == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    if (client == nullptr)
    {
        error = "the JACK server \"" + server + "\" did not accept a client within the time allowed";
        return nullptr;
    }

    // Allocated once before activation, so the process callback only copies: 10 s at 48000 Hz
    // gives 480000 frames per channel.
    const auto capacity = (size_t) (maxSeconds * jack_get_sample_rate (client));
    std::unique_ptr<JackRecorder> recorder (new JackRecorder (client, capacity));
    // Ports are registered in the constructor and may be null; on any failure the unique_ptr
    // deletes the recorder, whose destructor deactivates and closes the client.
    if (recorder->inputs[0] == nullptr || recorder->inputs[1] == nullptr
        || jack_set_process_callback (client, &JackRecorder::process, recorder.get()) != 0
        || jack_activate (client) != 0)
    {
        error = "the recorder could not set up its JACK ports";
        return nullptr;
    }
    return recorder;
}

JackRecorder::JackRecorder (jack_client_t* c, size_t capacity) : client (c), left (capacity), right (capacity)
{
    // A null port from either call is caught in join.
    inputs[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
}

JackRecorder::~JackRecorder()
{
    jack_deactivate (client);
    jack_client_close (client);
}

bool JackRecorder::listenTo (const std::string& source, double timeoutSeconds, std::string& error)
{
    // One deadline covers both ports, so the second gets only the time the first left.
    const auto deadline = after (timeoutSeconds);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto port = source + ":out_" + std::to_string (channel + 1);
        while (jack_port_by_name (client, port.c_str()) == nullptr)
        {
            if (Clock::now() >= deadline)
            {
                error = "no JACK port \"" + port + "\" appeared: the standalone did not join the server";
                return false;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        if (jack_connect (client, port.c_str(), jack_port_name (inputs[channel])) != 0)
        {
            error = "could not connect \"" + port + "\" to the recorder";
            return false;
        }
    }
    return true;
}

// Runs on JACK's audio thread: it copies nothing until start, then appends each period after the
// frames already written; once the buffers are full count is 0 and further audio is dropped.
int JackRecorder::process (jack_nframes_t frames, void* self)
{
    auto& recorder = *static_cast<JackRecorder*> (self);
    if (! recorder.recording.load())
        return 0;

    const size_t at = recorder.written.load();
    const size_t count = std::min ((size_t) frames, recorder.left.size() - at);
    std::memcpy (recorder.left.data() + at, jack_port_get_buffer (recorder.inputs[0], frames), count * sizeof (float));
    std::memcpy (recorder.right.data() + at, jack_port_get_buffer (recorder.inputs[1], frames), count * sizeof (float));
    recorder.written.store (at + count);
    return 0;
}

Recording JackRecorder::stop()
{
    // Clearing the flag stops new copies; after deactivation written can no longer change, so the
    // frames returned are final.
    recording.store (false);
    jack_deactivate (client); // the process callback has returned for good after this
    const size_t count = written.load();
    return { (double) jack_get_sample_rate (client), { left.begin(), left.begin() + (long) count },
             { right.begin(), right.begin() + (long) count } };
}
} // namespace standalone_test
