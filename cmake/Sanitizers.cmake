# Sanitizer and fuzzing builds (scripts/harden). The flags reach every target, the JUCE modules
# included: the framework's code runs inside the same callbacks as ours.
set(STARLYRE_SANITIZE "" CACHE STRING "Sanitizers for every target: empty, address,undefined or thread")
option(STARLYRE_FUZZ "Add coverage for libFuzzer and build the fuzz targets (clang only)" OFF)

if(STARLYRE_SANITIZE)
    add_compile_options(-fsanitize=${STARLYRE_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${STARLYRE_SANITIZE})
    if(STARLYRE_SANITIZE MATCHES "undefined")
        # The first report stops the program, so no report can scroll past unnoticed.
        add_compile_options(-fno-sanitize-recover=all)
    endif()
    if(STARLYRE_SANITIZE MATCHES "thread")
        # The framework's Debug builds keep a plain flag in every parameter to check that change
        # gestures pair up. Learned knobs make gestures on the audio thread while presets load
        # with gestures on the message thread, so two threads write it. It guards nothing and
        # Release builds have none; this build leaves it out too. The one suppression here.
        add_compile_definitions(JUCE_DISABLE_AUDIOPROCESSOR_BEGIN_END_GESTURE_CHECKING=1)
    endif()
endif()

if(STARLYRE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (libFuzzer): configure with CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Instrumented builds test the shared code and build no plug-in bundles: the framework links a
# bundle with no undefined symbols, which a sanitizer runtime that lives in the host program
# cannot meet, and the bundles' own checks compile the framework once more besides.
if(STARLYRE_SANITIZE OR STARLYRE_FUZZ)
    set(STARLYRE_INSTRUMENTED ON)
else()
    set(STARLYRE_INSTRUMENTED OFF)
endif()

if(STARLYRE_INSTRUMENTED)
    # Framework assertions go through the logger, so a fuzz target can treat one as a crash. The
    # framework's Debug banner stays out of programs whose output the tests read.
    add_compile_definitions(JUCE_LOG_ASSERTIONS=1 JUCE_DISABLE_JUCE_VERSION_PRINTING=1)
    add_compile_options($<$<CONFIG:Debug>:-O1>)

    # Reports need file and line only; full debug information makes the framework's objects
    # huge and slow to link.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-gline-tables-only)
        find_program(STARLYRE_LLD ld.lld)
        if(STARLYRE_LLD)
            add_link_options(-fuse-ld=lld)
        endif()
    endif()
endif()

# Called once the plug-in's targets exist. Instrumented builds are Debug builds (framework
# assertions on), optimised lightly so the suite runs in minutes: JUCE's helper target would
# force -O0. They leave the plug-in formats out of the build.
function(starlyre_sanitizer_plugin_settings)
    if(NOT STARLYRE_INSTRUMENTED)
        return()
    endif()
    set_property(TARGET juce_recommended_config_flags PROPERTY
        INTERFACE_COMPILE_OPTIONS $<$<CONFIG:Debug>:-O1> $<$<CONFIG:Release>:-O3>)
    foreach(format VST3 LV2 Standalone)
        if(TARGET Starlyre_${format})
            set_target_properties(Starlyre_${format} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        endif()
    endforeach()
endfunction()
