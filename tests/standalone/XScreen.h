#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>
#include <string>

namespace standalone_test
{
/** An X display driven as a person would: real pointer events through the XTEST extension, and
    pictures of the whole screen. */
class XScreen
{
public:
    static std::unique_ptr<XScreen> open (const std::string& displayName, std::string& error);
    ~XScreen();
    XScreen (const XScreen&) = delete;
    XScreen& operator= (const XScreen&) = delete;

    /** The screen area of a shown top-level window with this title, once it appears. */
    std::optional<juce::Rectangle<int>> waitForWindow (const std::string& title, double timeoutSeconds);

    void moveTo (juce::Point<int>);
    void press();
    void release();
    /** A key of the keyboard by its X key symbol name ("q", "space", "Tab"), down or up. */
    void key (const char* symbolName, bool down);

    juce::Image capture();

private:
    explicit XScreen (void* display);
    std::optional<juce::Rectangle<int>> findWindow (const std::string& title);

    void* display; // Display*, kept out of this header: Xlib's macros clash with the framework's names
};
} // namespace standalone_test
