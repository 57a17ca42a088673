#pragma once

/** The release this build is. The build states it once (the CMake project's version) and hands it
    to the plug-in wrappers, which show it to hosts; everything the player reads takes it from here. */
namespace starlyre
{
inline constexpr const char* version = JucePlugin_VersionString;
}
