// A player clicks a chord button and brushes the strings on a real window: both are heard.
#include "EditorTestSupport.h"

#include "engine/Chords.h"

#include <cmath>

using namespace editor_test;

namespace
{
constexpr double rate = 48000.0;

double frequencyOf (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

/** Power of one frequency in a signal (Goertzel), normalised by length. */
double powerAt (const std::vector<float>& signal, double frequency)
{
    const double coefficient = 2.0 * std::cos (2.0 * juce::MathConstants<double>::pi * frequency / rate);
    double previous = 0.0, beforePrevious = 0.0;
    for (const float x : signal)
    {
        const double current = x + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return power / (double) signal.size();
}

/** Renders the left channel of n samples in 512-sample blocks. */
std::vector<float> renderLeft (Harness& h, int n)
{
    std::vector<float> out;
    for (int done = 0; done < n; done += 512)
    {
        const auto& block = h.block (512);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
    }
    return out;
}

std::vector<float> difference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}
} // namespace

TEST (PlayingFromTheWindow, AClickedChordAndABrushedPlateAreHeard)
{
    // Two identical instruments; only the played one has its strings brushed.
    Harness played, twin;
    for (auto* h : { &played, &twin })
        h->setParameter ("autoStrum", 0.0f);
    StarlyreEditor editor (played.processor);
    auto& ui = editor.getImpl();

    auto& gMajor = *ui.chordButtons[6];
    ASSERT_EQ (gMajor.getName(), "G major");
    click (gMajor);
    twin.processor.requestChord (7, 0, true);
    twin.processor.requestChord (7, 0, false);

    const auto chord = renderLeft (played, 24576);
    EXPECT_EQ (chord, renderLeft (twin, 24576)) << "the click is the same as a direct request";
    const auto voiced = starlyre::voiceChord (7, 0);
    const std::vector<float> settled (chord.end() - 16384, chord.end());
    const double offChord = powerAt (settled, 220.0); // A3: no tone or overtone of G major
    for (int tone = 0; tone < 3; ++tone)
        EXPECT_GT (powerAt (settled, frequencyOf (voiced[(size_t) tone])), 20.0 * offChord) << "tone " << tone;

    // Brush low to high across every string in a few drag events.
    auto& plate = ui.strumPlate;
    const starlyre::ui::StringGeometry strings { (float) plate.getWidth(), (float) plate.getHeight() };
    mouseDown (plate, { strings.centre (0), 300.0f });
    for (const int s : { 4, 8, starlyre::lastString })
        mouseDrag (plate, { strings.centre (s), 320.0f });
    mouseUp (plate, { strings.centre (starlyre::lastString), 320.0f });

    const auto brushed = difference (renderLeft (played, 16384), renderLeft (twin, 16384));
    const double offString = powerAt (brushed, 220.0);
    for (const int s : { 0, 6, starlyre::lastString })
    {
        const int note = starlyre::stringNote (voiced, s, 0);
        EXPECT_GT (powerAt (brushed, frequencyOf (note)), 20.0 * offString) << "string " << s << " note " << note;
    }
}
