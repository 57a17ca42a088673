# `cmake --install build` installs for the user who configured the build: the VST3 and LV2
# bundles into their plug-in folders, the standalone (as `starlyre`) and `starlyre-render`
# into ~/.local/bin, a desktop entry for the standalone with its icon, and the two programs'
# manual pages. With `--prefix DIR` (or a CMAKE_INSTALL_PREFIX of its own) everything goes
# under DIR instead: DIR/lib/vst3, DIR/lib/lv2, DIR/bin and DIR/share.
set(STARLYRE_USER_PREFIX "$ENV{HOME}/.local")
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set_property(CACHE CMAKE_INSTALL_PREFIX PROPERTY VALUE "${STARLYRE_USER_PREFIX}")
endif()

if(APPLE)
    set(user_plugins "$ENV{HOME}/Library/Audio/Plug-Ins")
    set(prefix_plugins "\${CMAKE_INSTALL_PREFIX}/Library/Audio/Plug-Ins")
    set(formats VST3 LV2)
    set(folders VST3 LV2)
    if(STARLYRE_BUILD_AU)
        list(APPEND formats AU)
        list(APPEND folders Components)
    endif()
else()
    set(formats VST3 LV2)
    set(user_folders "$ENV{HOME}/.vst3" "$ENV{HOME}/.lv2")
    set(prefix_folders "\${CMAKE_INSTALL_PREFIX}/lib/vst3" "\${CMAKE_INSTALL_PREFIX}/lib/lv2")
endif()

# Which folders take the plug-ins is known only when installing, once the prefix is final.
foreach(format IN LISTS formats)
    list(FIND formats ${format} index)
    if(APPLE)
        list(GET folders ${index} folder)
        set(user_folder "${user_plugins}/${folder}")
        set(prefix_folder "${prefix_plugins}/${folder}")
    else()
        list(GET user_folders ${index} user_folder)
        list(GET prefix_folders ${index} prefix_folder)
    endif()

    install(CODE "
        if(CMAKE_INSTALL_PREFIX STREQUAL \"${STARLYRE_USER_PREFIX}\")
            set(starlyre_plugin_folder \"${user_folder}\")
        else()
            set(starlyre_plugin_folder \"${prefix_folder}\")
        endif()
        file(INSTALL DESTINATION \"\${starlyre_plugin_folder}\" TYPE DIRECTORY USE_SOURCE_PERMISSIONS
             FILES \"$<GENEX_EVAL:$<TARGET_PROPERTY:Starlyre_${format},JUCE_PLUGIN_ARTEFACT_FILE>>\")")
endforeach()

install(TARGETS starlyre-render RUNTIME DESTINATION bin)

if(APPLE)
    install(TARGETS Starlyre_Standalone BUNDLE DESTINATION Applications)
else()
    install(PROGRAMS $<TARGET_FILE:Starlyre_Standalone> DESTINATION bin RENAME starlyre)

    # The desktop entry names the installed program by its full path, which only the install knows.
    set(desktop_entry "${CMAKE_BINARY_DIR}/com.kivinstruments.starlyre.desktop")
    install(CODE "
        set(STARLYRE_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/bin/starlyre\")
        configure_file(\"${CMAKE_SOURCE_DIR}/cmake/starlyre.desktop.in\" \"${desktop_entry}\" @ONLY)")
    install(FILES "${desktop_entry}" DESTINATION share/applications)
    install(FILES "${CMAKE_SOURCE_DIR}/packaging/starlyre.svg" DESTINATION share/icons/hicolor/scalable/apps)
endif()

# The manual pages name the release they describe.
foreach(program starlyre starlyre-render)
    configure_file("${CMAKE_SOURCE_DIR}/packaging/${program}.1.in" "${CMAKE_BINARY_DIR}/man/${program}.1" @ONLY)
    install(FILES "${CMAKE_BINARY_DIR}/man/${program}.1" DESTINATION share/man/man1)
endforeach()
