# The offline renderer, shared by starlyre-render and the tests that play performances
# through the processor and through the built plug-ins.
set(STARLYRE_RENDER_DIR ${CMAKE_SOURCE_DIR}/tools/render)
set(STARLYRE_RENDER_CORE_SOURCES
    ${STARLYRE_RENDER_DIR}/TempoMap.cpp
    ${STARLYRE_RENDER_DIR}/Performance.cpp
    ${STARLYRE_RENDER_DIR}/PerformancePlayHead.cpp
    ${STARLYRE_RENDER_DIR}/OfflineRenderer.cpp)

# What only the command-line tool needs besides its main().
set(STARLYRE_RENDER_TOOL_SOURCES
    ${STARLYRE_RENDER_DIR}/DemoPerformance.cpp
    ${STARLYRE_RENDER_DIR}/MidiFileOutput.cpp
    ${STARLYRE_RENDER_DIR}/OutputTarget.cpp
    ${STARLYRE_RENDER_DIR}/PresetFileOptions.cpp
    ${STARLYRE_RENDER_DIR}/RenderOptions.cpp
    ${STARLYRE_RENDER_DIR}/RenderOutputs.cpp
    ${STARLYRE_RENDER_DIR}/RenderReport.cpp
    ${STARLYRE_RENDER_DIR}/StartingPoint.cpp
    ${STARLYRE_RENDER_DIR}/WavFileOutput.cpp)
