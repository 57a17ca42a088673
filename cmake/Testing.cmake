# Registers a GoogleTest program's tests with CTest: each test on its own, found by running the
# program after the build. A cross-compiled build registers the program as a single test run
# through CMAKE_CROSSCOMPILING_EMULATOR instead: under Wine every process costs seconds to start.
function(starlyre_add_gtest_suite target)
    if(NOT CMAKE_CROSSCOMPILING)
        gtest_discover_tests(${target} ${ARGN})
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 suite "" "" "PROPERTIES")
    add_test(NAME ${target} COMMAND ${target})
    if(suite_PROPERTIES)
        set_tests_properties(${target} PROPERTIES ${suite_PROPERTIES})
    endif()
endfunction()
