// Preset files come from other people and other machines, damaged or hostile. Whatever they
// hold, reading takes all of it, every value one its parameter can hold, or none of it; and what
// was taken writes back to a file that reads as the same preset.
#include "FuzzTargets.h"
#include "processor/UserPreset.h"

#include <cmath>

namespace starlyre::fuzz
{
int presetInput (const std::uint8_t* data, std::size_t size)
{
    using namespace starlyre::presets;

    UserPreset untouched;
    untouched.name = "Untouched";
    auto preset = untouched;

    if (parse (data, size, preset).failed())
    {
        check (preset == untouched, "a refused file leaves the preset as it was");
        return 0;
    }

    check (checkName (preset.name).wasOk(), "an accepted preset has a usable name");
    for (std::size_t i = 0; i < heldSettings.size(); ++i)
        check (isAcceptedValue (heldSettings[i], preset.values[i]), "an accepted value is one its parameter holds");

    const auto text = toText (preset);
    UserPreset again;
    check (parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), again).wasOk(), "what was taken writes back readable");
    check (again.name == preset.name, "the name survives writing back");
    for (std::size_t i = 0; i < heldSettings.size(); ++i)
        check (std::abs (again.values[i] - preset.values[i]) <= 0.0005f * (heldSettings[i].maximum - heldSettings[i].minimum + 1.0f),
               "each value survives writing back to its parameter's step");
    return 0;
}
} // namespace starlyre::fuzz
