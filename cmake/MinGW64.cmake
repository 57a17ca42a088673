# Cross-compiles the Windows build on Debian with MinGW-w64 (x86_64, posix threads for std::thread).
# The programs and the plug-in link the compiler's runtime statically, so they need no DLLs beside
# them. Libraries cross-built for this target (libpng, libjpeg, GoogleTest) are found under
# STARLYRE_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${STARLYRE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Passed on to the compiler checks that CMake runs in their own projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STARLYRE_WINDOWS_PREFIX)

# The framework's modules exceed the object format's default section count.
set(CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj -I${STARLYRE_WINDOWS_PREFIX}/include")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -L${STARLYRE_WINDOWS_PREFIX}/lib")
endforeach()

# Debian's framework uses the system's image and compression libraries instead of its own copies,
# and its build files link them only on Linux. The framework's modules name only some of the Windows
# libraries they use; this list replaces CMake's defaults, so it holds those too.
set(CMAKE_CXX_STANDARD_LIBRARIES "-lpng16 -ljpeg -lz \
    -luuid -lwsock32 -lwininet -lversion -lole32 -lws2_32 -loleaut32 -limm32 -lcomdlg32 -lshlwapi -lrpcrt4 \
    -lwinmm -ldxgi -lgdi32 -luser32 -lshell32 -lcomctl32 -ladvapi32 -lwinspool -lkernel32")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
