# The standalone application's player: in the shared code, so the real-time tests reach it.
set(STARLYRE_STANDALONE_PLAYER_SOURCES
    ${STARLYRE_SOURCE_DIR}/standalone/MidiOutSender.cpp
    ${STARLYRE_SOURCE_DIR}/standalone/StandalonePlayer.cpp)

# The application and its window, in the standalone program only.
set(STARLYRE_STANDALONE_APP_SOURCES
    ${STARLYRE_SOURCE_DIR}/standalone/StandaloneWindow.cpp
    ${STARLYRE_SOURCE_DIR}/standalone/StandaloneApp.cpp)
