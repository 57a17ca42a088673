#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace starlyre::ui
{
/** A picture that changes only with the size it is shown at: painted once into an image at the
    screen's own pixel scale, then copied wherever a repaint needs it. */
class CachedLayer
{
public:
    using Painter = std::function<void (juce::Graphics&)>;

    explicit CachedLayer (Painter paintLayer) : painter (std::move (paintLayer)) {}

    /** Copies the layer, width x height from g's origin, painting it first if the pixel scale
        or the size changed since it was last painted. */
    void draw (juce::Graphics& g, int width, int height);

private:
    Painter painter;
    juce::Image image;
    float paintedScale = 0.0f;
};
} // namespace starlyre::ui
