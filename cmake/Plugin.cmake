# The plug-in: one shared-code library (processor, controller map, editor and
# the JUCE modules) that the format wrappers and the tests link.
find_package(JUCE CONFIG REQUIRED)

set(STARLYRE_LV2_URI "https://kivinstruments.example/plugins/starlyre")

set(STARLYRE_FORMATS VST3 LV2 Standalone)
if(WIN32)
    # The framework writes an LV2 bundle's manifest by running a helper built for the target, which a
    # cross build cannot run; LV2 stays a Linux format.
    list(REMOVE_ITEM STARLYRE_FORMATS LV2)
elseif(APPLE)
    # Audio Units exist only on Apple platforms; Logic loads the instrument in this format.
    option(STARLYRE_BUILD_AU "Also build the Audio Unit (AU) plug-in" ON)
    if(STARLYRE_BUILD_AU)
        list(APPEND STARLYRE_FORMATS AU)
    endif()
endif()

juce_add_plugin(Starlyre
    PRODUCT_NAME "Starlyre"
    COMPANY_NAME "Kiv Instruments"
    COMPANY_WEBSITE "https://kivinstruments.example"
    BUNDLE_ID "com.kivinstruments.starlyre"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Kivi
    PLUGIN_CODE Stly
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    NEEDS_WEB_BROWSER FALSE
    NEEDS_CURL FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Instrument Synth
    LV2URI "${STARLYRE_LV2_URI}"
    FORMATS ${STARLYRE_FORMATS})
starlyre_sanitizer_plugin_settings()

# The framework's helper writes the LV2 metadata after each link; these steps, added after it,
# put the named choices on the plain values their declared ranges use, and mend the statements
# the LV2 schemas reject (see the scripts). Steps on the generated files, because the framework
# is the system's package and its writer cannot be told otherwise, and writing all the metadata
# here would copy the rest of it.
if(TARGET Starlyre_LV2)
    add_custom_command(TARGET Starlyre_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DTTL=$<TARGET_FILE_DIR:Starlyre_LV2>/dsp.ttl
                -P ${CMAKE_CURRENT_LIST_DIR}/Lv2ScalePoints.cmake
        COMMAND ${CMAKE_COMMAND} -DBUNDLE=$<TARGET_FILE_DIR:Starlyre_LV2>
                -P ${CMAKE_CURRENT_LIST_DIR}/Lv2ValidMetadata.cmake
        VERBATIM)
endif()

set(STARLYRE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/source)
include(${STARLYRE_SOURCE_DIR}/processor/sources.cmake)
include(${STARLYRE_SOURCE_DIR}/instruments/sources.cmake)
include(${STARLYRE_SOURCE_DIR}/editor/sources.cmake)

# Everything the plug-in's own code consists of; the hosting tests compile it once more.
set(STARLYRE_PLUGIN_CODE_SOURCES
    ${STARLYRE_PROCESSOR_SOURCES}
    ${STARLYRE_INSTRUMENTS_SOURCES}
    ${STARLYRE_EDITOR_SOURCES})

target_sources(Starlyre PRIVATE ${STARLYRE_PLUGIN_CODE_SOURCES})

# The standalone program has an application of its own, which plays the processor through the
# standalone player (in the shared code, where the real-time tests reach it).
include(${STARLYRE_SOURCE_DIR}/standalone/sources.cmake)
target_sources(Starlyre PRIVATE ${STARLYRE_STANDALONE_PLAYER_SOURCES})
if(TARGET Starlyre_Standalone)
    target_sources(Starlyre_Standalone PRIVATE ${STARLYRE_STANDALONE_APP_SOURCES})
    target_compile_definitions(Starlyre_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()

target_include_directories(Starlyre PUBLIC ${STARLYRE_SOURCE_DIR})

set(STARLYRE_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # The standalone offers JACK beside ALSA (the framework loads libjack only when JACK is chosen;
    # the plug-ins use their host's audio and never open a device).
    JUCE_JACK=1
    # Debian's JUCE replaces LV2URI with the bare product name; hosts need a URI.
    JucePlugin_LV2URI="${STARLYRE_LV2_URI}")
if(MINGW)
    # The framework's DirectWrite code does not build with MinGW; fonts go through GDI.
    list(APPEND STARLYRE_JUCE_DEFINITIONS JUCE_USE_DIRECTWRITE=0)
endif()

target_compile_definitions(Starlyre PUBLIC ${STARLYRE_JUCE_DEFINITIONS})

# GCC 12 misreads JUCE 7's listener-list iterators as dangling pointers; keep the log readable.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(Starlyre PRIVATE -Wno-dangling-pointer)
endif()

set(STARLYRE_JUCE_MODULES
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_gui_extra
    juce::juce_data_structures)

include(${CMAKE_CURRENT_LIST_DIR}/Fonts.cmake)

target_link_libraries(Starlyre
    PRIVATE
        ${STARLYRE_JUCE_MODULES}
        starlyre_fonts
    PUBLIC
        starlyre_engine
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Tests and tools link the shared code directly: give them its JUCE include paths and
# definitions without compiling the JUCE modules a second time. An optional second argument
# names another library built the same way (the hosting tests have their own).
function(starlyre_link_plugin_code target)
    set(code Starlyre)
    if(ARGC GREATER 1)
        set(code ${ARGV1})
    endif()
    target_link_libraries(${target} PRIVATE ${code})
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${code},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:${code},COMPILE_DEFINITIONS>)
endfunction()

# Tests that construct the processor run with a scratch home folder: the controller map
# reads and writes its default profile under the user's application-data folder.
function(starlyre_discover_tests target)
    set(home "${CMAKE_BINARY_DIR}/test-home")
    file(MAKE_DIRECTORY "${home}")
    # A framework assertion fails the test that hit it (they only print in Debug builds).
    starlyre_add_gtest_suite(${target} DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "HOME=${home}"
        FAIL_REGULAR_EXPRESSION "JUCE Assertion failure")
endfunction()
