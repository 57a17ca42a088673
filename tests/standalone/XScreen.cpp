// Real pointer events and screen captures on an X display.
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace standalone_test
{
namespace
{
constexpr unsigned int leftButton = 1;

Display* asDisplay (void* display) { return static_cast<Display*> (display); }

// The whole property, nitems bytes long, must equal title. A title that is only a prefix of the
// property does not match.
bool hasTitle (Display* display, Window window, const std::string& title)
{
    // The framework sets the title as UTF-8 text, which XFetchName does not return.
    XTextProperty name {};
    if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
        return false;
    const bool same = title == std::string (reinterpret_cast<const char*> (name.value), name.nitems);
    XFree (name.value);
    return same;
}
} // namespace

// The constructor is private, so this is the only way to get an XScreen. A display without XTEST
// is closed again before nullptr is returned, and error then holds the reason.
std::unique_ptr<XScreen> XScreen::open (const std::string& displayName, std::string& error)
{
    auto* display = XOpenDisplay (displayName.c_str());
    if (display == nullptr)
    {
        error = "could not open the X display " + displayName;
        return nullptr;
    }
    int event = 0, firstError = 0, major = 0, minor = 0;
    // These four out-parameters are filled but not used. Only the presence of XTEST matters.
    if (! XTestQueryExtension (display, &event, &firstError, &major, &minor))
    {
        XCloseDisplay (display);
        error = "the X display " + displayName + " has no XTEST extension for pointer events";
        return nullptr;
    }
    return std::unique_ptr<XScreen> (new XScreen (display));
}

XScreen::XScreen (void* d) : display (d) {}

// Copying is deleted, so only this one object closes the display opened in open.
XScreen::~XScreen() { XCloseDisplay (asDisplay (display)); }

// Only direct children of the root window are searched, and the first viewable window whose title
// matches wins. Translating its origin 0,0 to root coordinates gives where its area starts on the
// screen.
std::optional<juce::Rectangle<int>> XScreen::findWindow (const std::string& title)
{
    auto* d = asDisplay (display);
    const Window root = DefaultRootWindow (d);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, root, &rootReturn, &parent, &children, &count) == 0)
        return std::nullopt;

    std::optional<juce::Rectangle<int>> found;
    for (unsigned int i = 0; i < count && ! found; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (d, children[i], &attributes) == 0 || attributes.map_state != IsViewable
            || ! hasTitle (d, children[i], title))
            continue;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (d, children[i], root, 0, 0, &x, &y, &child);
        found = juce::Rectangle<int> (x, y, attributes.width, attributes.height);
    }
    // Xlib allocated this list, and it is freed whether or not a window matched.
    if (children != nullptr)
        XFree (children);
    return found;
}

std::optional<juce::Rectangle<int>> XScreen::waitForWindow (const std::string& title, double timeoutSeconds)
{
    // For example, a timeout of 2.5 gives 2500 ms, which is about 25 polls at 100 ms each. A
    // timeout of zero or less returns nullopt without looking.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds ((long) (timeoutSeconds * 1000));
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (auto window = findWindow (title))
            return window;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return std::nullopt;
}

void XScreen::moveTo (juce::Point<int> point)
{
    // A screen number of -1 means the pointer's current screen.
    XTestFakeMotionEvent (asDisplay (display), -1, point.x, point.y, CurrentTime);
    // XSync flushes Xlib's buffer and waits for the server. This means the event has reached the
    // server before the next move or capture.
    XSync (asDisplay (display), False);
}

void XScreen::press()
{
    // Button 1 goes down here, and release lets it up again.
    XTestFakeButtonEvent (asDisplay (display), leftButton, True, CurrentTime);
    XSync (asDisplay (display), False);
}

void XScreen::release()
{
    XTestFakeButtonEvent (asDisplay (display), leftButton, False, CurrentTime);
    XSync (asDisplay (display), False);
}

void XScreen::key (const char* symbolName, bool down)
{
    auto* d = asDisplay (display);
    // The symbol name is turned into a key symbol, then into the keycode that the current keyboard
    // mapping gives it.
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, XStringToKeysym (symbolName)), down ? True : False, CurrentTime);
    XSync (d, False);
}

juce::Image XScreen::capture()
{
    auto* d = asDisplay (display);
    const Window root = DefaultRootWindow (d);
    XWindowAttributes attributes {};
    XGetWindowAttributes (d, root, &attributes);
    XImage* shot = XGetImage (d, root, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                              AllPlanes, ZPixmap);
    // A failed grab gives an empty Image.
    if (shot == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    for (int y = 0; y < attributes.height; ++y)
    {
        for (int x = 0; x < attributes.width; ++x)
        {
            const unsigned long pixel = XGetPixel (shot, x, y);
            // The shifts by 16 and 8 bring red and green down to the low byte when the three
            // colours take eight bits each. For example, pixel 0x336699 gives red 0x33, green 0x66
            // and blue 0x99.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & shot->red_mask) >> 16),
                                                  (juce::uint8) ((pixel & shot->green_mask) >> 8),
                                                  (juce::uint8) (pixel & shot->blue_mask)));
        }
    }
    XDestroyImage (shot);
    return image;
}
} // namespace standalone_test
