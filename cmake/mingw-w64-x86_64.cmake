# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, for
# std::thread). Qt, libxlsxwriter and their friends for Windows come from the cache
# that scripts/windows-build.sh fills: ALLOC_WINDOWS_CACHE, or
# ~/.cache/allocation-checker-windows. Qt's tools (moc, rcc, uic) run from the
# host's Qt of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(DEFINED ENV{ALLOC_WINDOWS_CACHE})
    set(ALLOC_WINDOWS_CACHE "$ENV{ALLOC_WINDOWS_CACHE}")
else()
    set(ALLOC_WINDOWS_CACHE "$ENV{HOME}/.cache/allocation-checker-windows")
endif()

set(CMAKE_PREFIX_PATH ${ALLOC_WINDOWS_CACHE}/qt ${ALLOC_WINDOWS_CACHE}/xlsxwriter)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's Qt tools; Debian keeps their CMake packages in the multiarch folder.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# pkg-config finds the Windows libraries of the cache and never the host's own.
set(ENV{PKG_CONFIG_LIBDIR}
    "${ALLOC_WINDOWS_CACHE}/xlsxwriter/lib/pkgconfig:/usr/${triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# CTest runs the Windows test programs under Wine (64-bit only: Debian's wrapper
# "wine" would ask for the 32-bit one on every start).
find_program(ALLOC_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ALLOC_WINE})
