# Cross-compiles for Windows x64 with Debian's MinGW-w64 (posix threads) and
# runs the results under Wine.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/MinGWToolchain.cmake \
#         -DQUELMIRA_WINDOWS_PREFIX=<static libraries from scripts/windows-libs> ...
#
# JUCE and Eigen are the host's (headers, module sources and the native
# juceaide); pass their config folders as JUCE_DIR and Eigen3_DIR. Every
# library and other package comes from the MinGW root or the prefix only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUELMIRA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELMIRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELMIRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELMIRA_MINGW_TRIPLE}-windres)

if(NOT QUELMIRA_WINDOWS_PREFIX)
    if(DEFINED ENV{QUELMIRA_WINDOWS_PREFIX})
        set(QUELMIRA_WINDOWS_PREFIX "$ENV{QUELMIRA_WINDOWS_PREFIX}")
    else()
        set(QUELMIRA_WINDOWS_PREFIX "$ENV{HOME}/.cache/quelmira2-windows/prefix")
    endif()
endif()
set(QUELMIRA_WINDOWS_PREFIX "${QUELMIRA_WINDOWS_PREFIX}" CACHE PATH "Static Windows libraries (scripts/windows-libs)")
# try_compile projects read this file again and need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUELMIRA_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELMIRA_MINGW_TRIPLE} ${QUELMIRA_WINDOWS_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${QUELMIRA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages too (else the host's GoogleTest or libebur128 would be linked); JUCE
# and Eigen are found through their explicit *_DIR folders.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the Windows libraries only.
set(ENV{PKG_CONFIG_LIBDIR} "${QUELMIRA_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${QUELMIRA_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# No MinGW runtime DLL next to the plug-in or the executables.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the .exe files (and gtest_discover_tests lists them) under Wine.
find_program(QUELMIRA_WINE wine)
if(QUELMIRA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELMIRA_WINE})
endif()
