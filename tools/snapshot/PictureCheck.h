#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where two pictures differ: the pixels whose colour differs and the smallest rectangle holding
    them; pictures of different sizes differ everywhere. */
struct PictureDifference
{
    int pixels = 0;
    juce::Rectangle<int> area;
};

PictureDifference compare (const juce::Image& picture, const juce::Image& reference);

/** Compares a picture file with a reference file and says how they differ, with the one line that
    makes the picture the new reference; true when they match pixel for pixel. */
bool matchesReference (const juce::File& picture, const juce::File& reference);
