#pragma once

// Where the hosting tests find the plug-ins: the bundles this build made, or the copies the
// environment names instead, so that the same tests prove what a package installed.
#include <cstdlib>
#include <string>

namespace hosting_test
{
inline std::string pluginLocation (const char* variable, const char* built)
{
    const char* named = std::getenv (variable);
    return named != nullptr && *named != '\0' ? std::string (named) : std::string (built);
}

#ifdef STARLYRE_VST3_BUNDLE
/** The VST3 bundle (on Windows the library inside it); STARLYRE_VST3_BUNDLE names another. */
inline std::string vst3Bundle() { return pluginLocation ("STARLYRE_VST3_BUNDLE", STARLYRE_VST3_BUNDLE); }
#endif

#ifdef STARLYRE_LV2_BUNDLE
/** The LV2 bundle's folder; STARLYRE_LV2_BUNDLE names another. */
inline std::string lv2Bundle() { return pluginLocation ("STARLYRE_LV2_BUNDLE", STARLYRE_LV2_BUNDLE); }
#endif
} // namespace hosting_test
