// A layer painted once per size and scale, then copied.
#include "editor/CachedLayer.h"

#include <cmath>

namespace starlyre::ui
{
void CachedLayer::draw (juce::Graphics& g, int width, int height)
{
    // Painted at the pixel scale it is shown at, so that the copy lands pixel for pixel.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelWidth = (int) std::ceil ((float) width * scale);
    const int pixelHeight = (int) std::ceil ((float) height * scale);

    if (! image.isValid() || scale != paintedScale || image.getWidth() != pixelWidth || image.getHeight() != pixelHeight)
    {
        image = juce::Image (juce::Image::RGB, pixelWidth, pixelHeight, true);
        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale (scale));
        painter (layer);
        paintedScale = scale;
    }
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}
} // namespace starlyre::ui
