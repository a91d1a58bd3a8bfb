# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, so std::thread and std::mutex work).  The libraries built
# from source for it (scripts/windows-deps.sh) live under SUITE_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SUITE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SUITE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SUITE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SUITE_MINGW_TRIPLE}-windres)

# The prefix travels to try_compile projects and to the libraries' own builds.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SUITE_WINDOWS_PREFIX)
if(NOT SUITE_WINDOWS_PREFIX AND DEFINED ENV{SUITE_WINDOWS_PREFIX})
  set(SUITE_WINDOWS_PREFIX $ENV{SUITE_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${SUITE_MINGW_TRIPLE} ${SUITE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their runtime (libstdc++, winpthread) inside: nothing but
# the system's own DLLs is needed beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
