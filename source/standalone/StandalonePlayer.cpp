#include "standalone/StandalonePlayer.h"

#include "processor/NoteOutput.h"
#include "standalone/SteadyClock.h"

#include <algorithm>
#include <cmath>

namespace starlyre::standalone
{
namespace
{
/** Incoming messages one block takes; the rest wait for the next block. With the processor's own
    most notes per block this keeps the block's MIDI inside what was reserved. */
constexpr int inputMessagesPerBlock = noteout::eventCapacity;
static_assert (blockMidiReserveBytes >= noteout::hostMidiReserveBytes);

double millisecondsOf (double samples, double sampleRate) { return 1000.0 * samples / sampleRate; }
} // namespace

StandalonePlayer::~StandalonePlayer()
{
    release();
    processor = nullptr;
}

void StandalonePlayer::setProcessor (juce::AudioProcessor* processorToPlay)
{
    release();
    processor = processorToPlay;
}

void StandalonePlayer::prepare (double newSampleRate, int blockSize, int outputLatency, MidiSink* sink)
{
    release();
    if (processor == nullptr || newSampleRate <= 0.0 || blockSize <= 0)
        return;

    sampleRate = newSampleRate;
    maximumBlock = blockSize;
    const int channels = std::max (1, processor->getMainBusNumOutputChannels());
    scratch.setSize (channels, blockSize);
    blockMidi.ensureSize (blockMidiReserveBytes);
    input.reset();
    output->reset();
    // A block's sound leaves the device one block and the device's latency after the block
    // starts; its notes are sent then, with the sender's polling time as margin.
    scheduleDelayMs = millisecondsOf (outputLatency + blockSize, sampleRate) + senderPollMs;

    processor->setPlayConfigDetails (0, channels, sampleRate, blockSize);
    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    processor->prepareToPlay (sampleRate, blockSize);
    prepared = true;

    sending = sink != nullptr;
    if (sending)
        sender.start (*sink);
}

void StandalonePlayer::release()
{
    sender.stop();
    sending = false;
    if (prepared && processor != nullptr)
        processor->releaseResources();
    prepared = false;
}

void StandalonePlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    deviceSink.output = deviceManager.getDefaultMidiOutput();
    prepare (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples(),
             device->getOutputLatencyInSamples(), deviceSink.output != nullptr ? &deviceSink : nullptr);
}

void StandalonePlayer::audioDeviceStopped()
{
    release();
    deviceSink.output = nullptr;
}

void StandalonePlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                         int numOutputs, int numSamples,
                                                         const juce::AudioIODeviceCallbackContext&)
{
    const double startMs = steadyMilliseconds();
    if (! prepared)
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputs[channel], numSamples);
        return;
    }

    // Some devices deliver more than they announced; the processor gets at most what it was prepared for.
    for (int offset = 0; offset < numSamples; offset += maximumBlock)
    {
        const int length = std::min (maximumBlock, numSamples - offset);
        playChunk (outputs, numOutputs, offset, length, startMs + millisecondsOf (offset, sampleRate));
    }
}

void StandalonePlayer::playChunk (float* const* outputs, int numOutputs, int offset, int numSamples, double startMs)
{
    blockMidi.clear();
    collectInput (numSamples, startMs);

    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), numSamples);
    view.clear();
    processor->processBlock (view, blockMidi);

    for (int channel = 0; channel < numOutputs; ++channel)
    {
        if (outputs[channel] == nullptr)
            continue;
        if (channel < view.getNumChannels())
            juce::FloatVectorOperations::copy (outputs[channel] + offset, view.getReadPointer (channel), numSamples);
        else
            juce::FloatVectorOperations::clear (outputs[channel] + offset, numSamples);
    }

    queueOutput (startMs);
}

void StandalonePlayer::collectInput (int numSamples, double startMs)
{
    // A message lands as far before the block's end as it arrived before the block's start,
    // which keeps the spacing of messages that arrive within one block's time.
    for (int taken = 0; taken < inputMessagesPerBlock; ++taken)
    {
        const auto* message = input.front();
        if (message == nullptr)
            break;
        const auto samplesAgo = (int) std::lround ((startMs - message->timeMs) * sampleRate / 1000.0);
        const int position = std::clamp (numSamples - samplesAgo, 0, numSamples - 1);
        blockMidi.addEvent (message->bytes.data(), message->size, position);
        input.pop();
    }
}

void StandalonePlayer::queueOutput (double startMs)
{
    if (! sending)
        return;
    for (const auto event : blockMidi)
        output->push (event.data, event.numBytes,
                      startMs + scheduleDelayMs + millisecondsOf (event.samplePosition, sampleRate));
}

void StandalonePlayer::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> lock (inputWriters);
    input.push (message.getRawData(), message.getRawDataSize(), steadyMilliseconds());
}
} // namespace starlyre::standalone
