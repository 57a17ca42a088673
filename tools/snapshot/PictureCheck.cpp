// The window's picture against its reference, pixel for pixel: a change in the drawing shows here.
#include "PictureCheck.h"

#include <iostream>

PictureDifference compare (const juce::Image& picture, const juce::Image& reference)
{
    // Pictures of 100×50 and 100×60 report 6000 pixels within the 100×60 union.
    if (picture.getBounds() != reference.getBounds())
        return { juce::jmax (picture.getWidth() * picture.getHeight(), reference.getWidth() * reference.getHeight()),
                 picture.getBounds().getUnion (reference.getBounds()) };

    PictureDifference difference;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, y).getARGB() != reference.getPixelAt (x, y).getARGB())
            {
                ++difference.pixels;
                const juce::Rectangle<int> pixel { x, y, 1, 1 };
                // The area starts empty, so the first differing pixel becomes the area and later
                // ones widen it.
                difference.area = difference.area.isEmpty() ? pixel : difference.area.getUnion (pixel);
            }
    return difference;
}

bool matchesReference (const juce::File& picture, const juce::File& reference)
{
    const auto drawn = juce::ImageFileFormat::loadFrom (picture);
    const auto expected = juce::ImageFileFormat::loadFrom (reference);
    // A missing reference is reported but not returned on, so the copy line below is still printed
    // to create one.
    if (! expected.isValid())
        std::cout << "no reference picture at " << reference.getFullPathName() << "\n";

    const auto difference = compare (drawn, expected);
    // An unreadable reference fails even when both images read as empty and compare equal.
    if (expected.isValid() && difference.pixels == 0)
    {
        std::cout << picture.getFileName() << " matches " << reference.getFullPathName() << "\n";
        return true;
    }

    std::cout << picture.getFileName() << " differs from the reference in " << difference.pixels << " pixels, within "
              << difference.area.toString() << " (x, y, width, height)\n"
              << "If the new picture is intended, make it the reference:\n"
              << "  cp '" << picture.getFullPathName() << "' '" << reference.getFullPathName() << "'\n";
    return false;
}
