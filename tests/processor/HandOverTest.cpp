// Which chord sounds while buttons, keys and the sustain pedal are pressed and released.
#include "ProcessorHarness.h"

#include "engine/Chords.h"

#include <gtest/gtest.h>

namespace
{
// One action in a scenario; a and b are read as the comment on each enumerator says.
enum class Act
{
    Button,     // a = root, b = type
    ButtonUp,   // a = root, b = type
    Key,        // a = channel, b = key
    KeyUp,      // a = channel, b = key
    PedalDown,  // a = channel
    PedalUp,    // a = channel
    Hold,       // a = 0 or 1
    NotesOff,   // a = channel (controller 123)
    SoundOff,   // a = channel (controller 120)
    ResetControllers, // a = channel (controller 121)
    Quality     // a = chord type, set as a host would
};

struct Step
{
    Act act;
    int a = 0, b = 0;
    // Checked after the step: root name plus type suffix, e.g. root 9 with type 1 reads "Am".
    const char* expected; // the sounding chord's name, or "-" when none sounds
};

struct Scenario
{
    const char* name;
    bool hold;
    std::vector<Step> steps;
};

// Builds the name from the chord tables in engine/Chords.h, using the probed root and quality of
// the sounding chord.
std::string soundingChord (const StarlyreProcessor& p)
{
    if (! ProcessorProbe::chordSounding (p))
        return "-";
    return std::string (starlyre::rootNames[ProcessorProbe::chordRoot (p)])
           + starlyre::qualitySuffixes[ProcessorProbe::chordQuality (p)];
}

// Buttons, Hold and Quality change state through a request or a parameter, so each is followed by
// a one-sample block to take effect; keys and controllers go through harness helpers, with no
// extra block here.
void perform (Harness& h, const Step& step)
{
    auto& p = h.processor;
    switch (step.act)
    {
        case Act::Button: p.requestChord (step.a, step.b, true); h.block (1); break;
        case Act::ButtonUp: p.requestChord (step.a, step.b, false); h.block (1); break;
        case Act::Key: h.note (step.a, step.b); break;
        case Act::KeyUp: h.noteOff (step.a, step.b); break;
        // Controller 64 is the sustain pedal: 127 presses it and 0 lifts it.
        case Act::PedalDown: h.controller (step.a, 64, 127); break;
        case Act::PedalUp: h.controller (step.a, 64, 0); break;
        case Act::Hold: h.setParameter ("hold", (float) step.a); h.block (1); break;
        case Act::NotesOff: h.controller (step.a, 123, 0); break;
        case Act::SoundOff: h.controller (step.a, 120, 0); break;
        case Act::ResetControllers: h.controller (step.a, 121, 0); break;
        case Act::Quality: h.setParameter ("quality", (float) step.a); h.block (1); break;
    }
}

// Each scenario lists steps with the chord expected after each; for instance, a held key 64 (E)
// under an Am button gives "Em" when the button is lifted, keeping the button's type.
const std::vector<Scenario> scenarios {
    { "a second button takes the tracking; its release ends the chord", false,
      { { Act::Button, 2, 0, "D" }, { Act::Button, 7, 0, "G" }, { Act::ButtonUp, 7, 0, "-" },
        { Act::ButtonUp, 2, 0, "-" } } },
    { "a button over a held key hands back to the key with the button's type", false,
      { { Act::Key, 1, 64, "E" }, { Act::Button, 9, 1, "Am" }, { Act::ButtonUp, 9, 1, "Em" },
        { Act::KeyUp, 1, 64, "-" } } },
    { "hold keeps a released button's chord until hold is switched off", true,
      { { Act::Button, 0, 0, "C" }, { Act::ButtonUp, 0, 0, "C" }, { Act::Hold, 0, 0, "-" } } },
    { "hold off with the button still down keeps the chord", true,
      { { Act::Button, 5, 3, "Fmaj7" }, { Act::Hold, 0, 0, "Fmaj7" }, { Act::ButtonUp, 5, 3, "-" } } },
    { "the most recent key still down takes over", false,
      { { Act::Key, 1, 64, "E" }, { Act::Key, 1, 69, "A" }, { Act::KeyUp, 1, 69, "E" }, { Act::KeyUp, 1, 64, "-" } } },
    { "keys on different channels hand over to each other", false,
      { { Act::Key, 1, 60, "C" }, { Act::Key, 2, 62, "D" }, { Act::Key, 3, 67, "G" }, { Act::KeyUp, 3, 67, "D" },
        { Act::KeyUp, 1, 60, "D" }, { Act::KeyUp, 2, 62, "-" } } },
    { "a key's type follows the quality parameter", false,
      { { Act::Quality, 1, 0, "-" }, { Act::Key, 3, 64, "Em" }, { Act::Key, 3, 40, "Em" } } },
    { "a doubled note-on needs two note-offs", false,
      { { Act::Key, 1, 60, "C" }, { Act::Key, 1, 60, "C" }, { Act::KeyUp, 1, 60, "C" }, { Act::KeyUp, 1, 60, "-" } } },
    { "the pedal defers the release of the owning key", false,
      { { Act::PedalDown, 1, 0, "-" }, { Act::Key, 1, 62, "D" }, { Act::KeyUp, 1, 62, "D" }, { Act::PedalUp, 1, 0, "-" } } },
    { "a pedal on another channel changes nothing", false,
      { { Act::PedalDown, 2, 0, "-" }, { Act::Key, 1, 62, "D" }, { Act::KeyUp, 1, 62, "-" }, { Act::PedalUp, 2, 0, "-" } } },
    { "releasing the pedal hands over to a key still down", false,
      { { Act::Key, 1, 60, "C" }, { Act::PedalDown, 1, 0, "C" }, { Act::Key, 1, 65, "F" }, { Act::KeyUp, 1, 65, "F" },
        { Act::PedalUp, 1, 0, "C" } } },
    { "with hold on, key releases leave the chord", true,
      { { Act::Key, 1, 60, "C" }, { Act::KeyUp, 1, 60, "C" }, { Act::Key, 1, 62, "D" }, { Act::KeyUp, 1, 62, "D" } } },
    { "switching hold off releases a chord whose key is up", true,
      { { Act::Key, 1, 60, "C" }, { Act::KeyUp, 1, 60, "C" }, { Act::Hold, 0, 0, "-" } } },
    { "switching hold off keeps a chord whose key is down", true,
      { { Act::Key, 1, 60, "C" }, { Act::Hold, 0, 0, "C" }, { Act::KeyUp, 1, 60, "-" } } },
    { "switching hold off keeps a chord held by the pedal", true,
      { { Act::PedalDown, 4, 0, "-" }, { Act::Key, 4, 60, "C" }, { Act::KeyUp, 4, 60, "C" }, { Act::Hold, 0, 0, "C" },
        { Act::PedalUp, 4, 0, "-" } } },
    { "All Notes Off on the owning channel releases even with hold on", true,
      { { Act::Key, 2, 60, "C" }, { Act::NotesOff, 2, 0, "-" } } },
    { "All Notes Off hands over to a key on another channel", true,
      { { Act::Key, 1, 67, "G" }, { Act::Key, 2, 60, "C" }, { Act::NotesOff, 2, 0, "G" } } },
    { "All Notes Off hands over to a button still down", true,
      { { Act::Button, 9, 1, "Am" }, { Act::Key, 2, 60, "Cm" }, { Act::NotesOff, 2, 0, "Am" } } },
    { "All Notes Off on another channel leaves the chord", false,
      { { Act::Key, 1, 60, "C" }, { Act::NotesOff, 2, 0, "C" }, { Act::SoundOff, 3, 0, "C" } } },
    { "All Sound Off on the owning channel releases", true,
      { { Act::Key, 5, 62, "D" }, { Act::SoundOff, 5, 0, "-" } } },
    { "Reset All Controllers lifts the pedal and hands over", false,
      { { Act::Key, 1, 60, "C" }, { Act::PedalDown, 1, 0, "C" }, { Act::KeyUp, 1, 60, "C" },
        { Act::ResetControllers, 1, 0, "-" } } },
};
} // namespace

// Every scenario starts from a new harness with auto strum off, its hold setting applied and one
// block run, so no state carries over between scenarios.
TEST (HandOver, ScenariosOfPressesAndReleases)
{
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        Harness h;
        h.setParameter ("autoStrum", 0.0f);
        h.setParameter ("hold", scenario.hold ? 1.0f : 0.0f);
        h.block (1);

        for (size_t i = 0; i < scenario.steps.size(); ++i)
        {
            perform (h, scenario.steps[i]);
            // Step numbers count from one in the failure message.
            EXPECT_EQ (soundingChord (h.processor), scenario.steps[i].expected) << "after step " << i + 1;
        }
    }
}

TEST (HandOver, AKeyTakesOverWithItsOwnVelocity)
{
    Harness h;
    h.setParameter ("hold", 0.0f);
    // The key sounds at velocity 0.25 before the button takes over.
    h.note (1, 64, 0.25f);
    h.processor.requestChord (9, 1, true);
    h.block (1);
    // A chord from a button sounds at velocity 0.8.
    EXPECT_FLOAT_EQ (ProcessorProbe::chordVelocity (h.processor), 0.8f);
    h.processor.requestChord (9, 1, false);
    h.block (1);
    // On the button's release the key takes over at its own 0.25, within one MIDI step, and the
    // probe shows its note and channel.
    EXPECT_NEAR (ProcessorProbe::chordVelocity (h.processor), 0.25f, 1.0f / 127.0f);
    EXPECT_EQ (ProcessorProbe::heldNote (h.processor), 64);
    EXPECT_EQ (ProcessorProbe::heldChannel (h.processor), 1);
}

TEST (HandOver, MalformedMessagesAreIgnored)
{
    Harness h;
    // Each array breaks the rule its name states; none of them may make a chord sound.
    const juce::uint8 twoByteNote[] = { 0x90, 60 };
    const juce::uint8 highDataByte[] = { 0x90, 0xbc, 0x40 };
    const juce::uint8 highVelocity[] = { 0x91, 62, 0x90 };
    const juce::uint8 shortController[] = { 0xb0, 123 };
    for (const auto& [bytes, size] : { std::pair<const juce::uint8*, int> { twoByteNote, 2 },
                                       { highDataByte, 3 },
                                       { highVelocity, 3 },
                                       { shortController, 2 } })
    {
        // Each message is processed in its own four-sample block, and activeRoot must still be -1
        // afterwards.
        h.blockWithBytes (4, bytes, size);
        EXPECT_EQ (h.processor.activeRoot.load(), -1);
    }
}

TEST (HandOver, StampsStayOrderedAcrossRenormalisation)
{
    // Over a billion presses: the held keys tie below the newest one and the order still holds.
    Harness h;
    h.setParameter ("hold", 0.0f);
    h.setParameter ("autoStrum", 0.0f);
    h.note (1, 60);
    h.note (1, 62);
    // Three presses and releases on channel 2 move the press counter on and leave no key down on
    // that channel.
    for (int i = 0; i < 3; ++i)
    {
        h.note (2, 64);
        h.noteOff (2, 64);
    }
    // The counter is set just past a billion, so the next press renormalises the stamps.
    ProcessorProbe::setPressCounter (h.processor, 1000000001);
    h.note (3, 67);
    // After renormalisation the counter reads 2: keys 60 and 62, still down, share the lower
    // stamp, and key 67 is the newest.
    EXPECT_EQ (ProcessorProbe::pressCounter (h.processor), 2);
    h.noteOff (3, 67);
    EXPECT_EQ (soundingChord (h.processor), "C") << "first of the tied held keys in table order";
}
