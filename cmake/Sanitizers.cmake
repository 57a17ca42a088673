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
endif()

if(STARLYRE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (libFuzzer): configure with CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(STARLYRE_SANITIZE OR STARLYRE_FUZZ)
    # Framework assertions go through the logger, so a fuzz target can treat one as a crash.
    add_compile_definitions(JUCE_LOG_ASSERTIONS=1)
endif()

# Sanitizer builds are Debug builds (framework assertions on), optimised lightly so that the
# suite runs in minutes. Called once JUCE's helper targets exist: they otherwise force -O0.
function(starlyre_sanitizer_optimisation)
    if((STARLYRE_SANITIZE OR STARLYRE_FUZZ) AND TARGET juce_recommended_config_flags)
        set_property(TARGET juce_recommended_config_flags PROPERTY
            INTERFACE_COMPILE_OPTIONS $<$<CONFIG:Debug>:-g -O1> $<$<CONFIG:Release>:-O3>)
    endif()
endfunction()
