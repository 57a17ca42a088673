#pragma once

// The editor in a window of its own on the X display the test runs on, as a host shows it.
#include "../editor/EditorTestSupport.h"

#include <functional>

namespace window_test
{
/** Runs the message thread until the condition holds; false after the time is up. */
bool waitFor (const std::function<bool()>& condition, int milliseconds = 3000);

/** Writes a component's picture under the build folder's snapshots. */
void saveSnapshot (juce::Component&, const char* fileName);

class ShownEditor : public editor_test::EditorFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Gives a widget the keyboard focus as the window system does; false if it never got it. */
    bool focus (juce::Component&);
    /** A key as the window system delivers it: to the focused widget, then up to the window. */
    bool type (const juce::KeyPress&);
};
} // namespace window_test
