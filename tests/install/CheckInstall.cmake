# Runs `cmake --install` twice, into scratch folders only: once with a prefix given, and once
# as a plain user install (staged under DESTDIR so the real home folder stays untouched).
# Expects BUILD_DIR, SCRATCH, USER_PREFIX and USER_HOME.
file(REMOVE_RECURSE "${SCRATCH}")

function(install_into prefix)
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake --install --prefix ${prefix} failed:\n${log}")
    endif()
endfunction()

function(expect_file path)
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endfunction()

function(expect_installed root vst3_folder lv2_folder prefix)
    expect_file("${root}${vst3_folder}/Starlyre.vst3/Contents/x86_64-linux/Starlyre.so")
    expect_file("${root}${lv2_folder}/Starlyre.lv2/manifest.ttl")
    expect_file("${root}${lv2_folder}/Starlyre.lv2/dsp.ttl")
    expect_file("${root}${lv2_folder}/Starlyre.lv2/libStarlyre.so")
    foreach(program starlyre starlyre-render)
        expect_file("${root}${prefix}/bin/${program}")
        execute_process(COMMAND test -x "${root}${prefix}/bin/${program}" RESULT_VARIABLE not_executable)
        if(not_executable)
            message(FATAL_ERROR "not executable: ${root}${prefix}/bin/${program}")
        endif()
    endforeach()

    expect_file("${root}${prefix}/share/icons/hicolor/scalable/apps/starlyre.svg")
    foreach(program starlyre starlyre-render)
        expect_file("${root}${prefix}/share/man/man1/${program}.1")
    endforeach()

    set(entry "${root}${prefix}/share/applications/com.kivinstruments.starlyre.desktop")
    expect_file("${entry}")
    file(STRINGS "${entry}" exec REGEX "^Exec=")
    if(NOT exec STREQUAL "Exec=${prefix}/bin/starlyre")
        message(FATAL_ERROR "the desktop entry starts '${exec}', not ${prefix}/bin/starlyre")
    endif()
    file(STRINGS "${entry}" icon REGEX "^Icon=")
    if(NOT icon STREQUAL "Icon=starlyre")
        message(FATAL_ERROR "the desktop entry's icon is '${icon}', not the installed starlyre")
    endif()
endfunction()

set(prefix "${SCRATCH}/prefix")
install_into("${prefix}")
expect_installed("" "${prefix}/lib/vst3" "${prefix}/lib/lv2" "${prefix}")

set(ENV{DESTDIR} "${SCRATCH}/stage")
install_into("${USER_PREFIX}")
expect_installed("${SCRATCH}/stage" "${USER_HOME}/.vst3" "${USER_HOME}/.lv2" "${USER_PREFIX}")

file(REMOVE_RECURSE "${SCRATCH}")
