// The window tests' main: the framework up as in any host, on an X display without a window
// manager. The framework looks up the window manager's atoms only if they exist and stops on
// the X error a missing one causes, so this names them first (a window manager would have).
#include "FrameworkAssertions.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    // Kept open for the whole run: the server forgets its atoms when its last client leaves.
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "window_tests: no X display (run under xvfb-run)\n");
        return 1;
    }
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);
    XSync (display, False);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        starlyre::test::AssertionLogger assertions ([] (const juce::String& message)
                                                    { std::fprintf (stderr, "%s\n", message.toRawUTF8()); });
        juce::Logger::setCurrentLogger (&assertions);
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
        juce::Logger::setCurrentLogger (nullptr);
    }
    XCloseDisplay (display);
    return result;
}
