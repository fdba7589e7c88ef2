# Cross-compiles the shell for 64-bit Windows with Debian's mingw-w64 (POSIX threads
# flavour, which std::thread needs). Use with -DKOLE_PLATFORM=win32, or the
# "win32" preset. Test programs run through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOLE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOLE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOLE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KOLE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KOLE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No mingw runtime DLLs beside the executables: libgcc, libstdc++ and winpthread
# are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release executables carry no symbol table.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# The 64-bit loader itself: the "wine" launcher script adds its own lines to
# standard error when the 32-bit half is missing.
find_program(KOLE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(KOLE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KOLE_WINE})
endif()
