// The controller setup's font.
#include "instruments/ui/ControllerTheme.h"

#include "instruments/ui/SystemFont.h"

namespace instruments::ui
{
juce::Font controllerFont (float size, bool bold)
{
    return systemFont ("Helvetica Neue", FontFamily::sansSerif, size, bold);
}
} // namespace instruments::ui
