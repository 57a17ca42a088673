set(STARLYRE_INSTRUMENTS_SOURCES
    ${STARLYRE_SOURCE_DIR}/instruments/ControllerMap.cpp
    ${STARLYRE_SOURCE_DIR}/instruments/ControllerInput.cpp
    ${STARLYRE_SOURCE_DIR}/instruments/ControllerState.cpp
    ${STARLYRE_SOURCE_DIR}/instruments/ControllerProfiles.cpp
    ${STARLYRE_SOURCE_DIR}/instruments/ProfileFileIo.cpp
    ${STARLYRE_SOURCE_DIR}/instruments/ui/SystemFont.cpp)
