#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework tells the host about a parameter write under its own listener lock. When a
// real-time checker is linked into a test build, it is asked to look away for exactly that
// call and nowhere else; in the plug-in the hooks are absent and this costs a null check.
extern "C"
{
    void __rtsan_off() __attribute__ ((weak));
    void __rtsan_on() __attribute__ ((weak));
}

namespace starlyre
{
class HostNotificationScope
{
public:
    HostNotificationScope() noexcept
    {
        if (__rtsan_off != nullptr)
            __rtsan_off();
    }

    ~HostNotificationScope()
    {
        if (__rtsan_on != nullptr)
            __rtsan_on();
    }

    HostNotificationScope (const HostNotificationScope&) = delete;
    HostNotificationScope& operator= (const HostNotificationScope&) = delete;
};

/** Writes a normalised value and tells the host, optionally inside a change gesture. */
inline void writeNotifyingHost (juce::RangedAudioParameter& parameter, float normalised, bool gesture)
{
    const HostNotificationScope notifying;
    if (gesture)
        parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    if (gesture)
        parameter.endChangeGesture();
}
} // namespace starlyre
