// The window's picture check: any pixel that differs from the reference is found, and where.
#include "PictureCheck.h"

#include <gtest/gtest.h>

namespace
{
// A solid, opaque RGB picture of one colour. Two calls with the same size give identical pixels.
juce::Image picture (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colour (0xffeee5d4));
    return image;
}
} // namespace

// Two changed pixels sit at (3,4) and (20,25). The area is the smallest rectangle holding both: it
// starts at (3,4), with width 20 − 3 + 1 = 18 and height 25 − 4 + 1 = 22.
TEST (PictureCheck, FindsEveryDifferingPixelAndTheAreaHoldingThem)
{
    const auto reference = picture (40, 30);
    auto drawn = picture (40, 30);
    EXPECT_EQ (compare (drawn, reference).pixels, 0);

    drawn.setPixelAt (3, 4, juce::Colour (0xffeee5d5)); // one step of blue
    drawn.setPixelAt (20, 25, juce::Colours::black);
    const auto difference = compare (drawn, reference);
    EXPECT_EQ (difference.pixels, 2);
    EXPECT_EQ (difference.area, juce::Rectangle<int> (3, 4, 18, 22));
}

TEST (PictureCheck, APictureOfAnotherSizeDiffersEverywhere)
{
    // The sizes differ by one row. Every pixel of the larger picture counts, 40 × 31 = 1240, and
    // the area is its whole bounds.
    const auto difference = compare (picture (40, 30), picture (40, 31));
    EXPECT_EQ (difference.pixels, 40 * 31);
    EXPECT_EQ (difference.area, juce::Rectangle<int> (0, 0, 40, 31));
}

TEST (PictureCheck, AFileMatchesOnlyAnIdenticalReferenceFile)
{
    const juce::TemporaryFile drawnFile (".png"), referenceFile (".png");
    const auto write = [] (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile(); // the stream would append
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
    };
    auto drawn = picture (40, 30);
    write (drawn, drawnFile.getFile());
    write (drawn, referenceFile.getFile());
    EXPECT_TRUE (matchesReference (drawnFile.getFile(), referenceFile.getFile()));

    drawn.setPixelAt (39, 29, juce::Colours::white);
    write (drawn, drawnFile.getFile());
    EXPECT_FALSE (matchesReference (drawnFile.getFile(), referenceFile.getFile()));
    // A reference file that does not exist counts as no match.
    EXPECT_FALSE (matchesReference (drawnFile.getFile(), referenceFile.getFile().getSiblingFile ("missing.png")));
}
