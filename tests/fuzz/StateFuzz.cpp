// A host hands the plug-in whatever its project file holds: state that is accepted saves back to
// the same blob every time after, state that is rejected changes nothing, and either way the
// next block plays soundly.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "processor/StateBlob.h"

namespace starlyre::fuzz
{
namespace
{
juce::MemoryBlock saved (StarlyreProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

bool isStarlyreState (const std::uint8_t* data, std::size_t size)
{
    const auto xml = xmlFromStateBlob (data, (int) size);
    return xml != nullptr && xml->getTagName() == "StarlyreState";
}
} // namespace

int stateInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    StarlyreProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    // A starting point away from the defaults, so that "unchanged" means something.
    processor.controllerMap.selectAkai();
    processor.setCurrentProgram (3);
    processor.set ("tempo", 140.0f, false);
    playChord (processor);
    const auto before = saved (processor);

    processor.setStateInformation (data, (int) size);
    check (rendersSoundly (processor), "a block after the restore plays soundly");
    const auto after = saved (processor);

    if (! isStarlyreState (data, size))
    {
        check (after == before, "rejected state leaves the instrument as it was");
        return 0;
    }

    checkSettled (processor);
    processor.setStateInformation (after.getData(), (int) after.getSize());
    check (rendersSoundly (processor), "a block after restoring the saved state plays soundly");
    check (saved (processor) == after, "accepted state saves back to the same blob");
    return 0;
}
} // namespace starlyre::fuzz
