# Cross build for 64-bit Windows with Debian's mingw-w64 cross compiler
# (g++-mingw-w64-x86-64-posix, its POSIX threads model for std::thread and
# friends) and GMP, MPFR, zlib and SDL2 built for it by scripts/windows-libs
# (ANGULON_WINDOWS_PREFIX, else that script's cache). Programs built for the
# target run on the build machine under wine64, which the tests use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
if(NOT ANGULON_WINDOWS_PREFIX)
  if(DEFINED ENV{ANGULON_WINDOWS_CACHE})
    set(ANGULON_WINDOWS_PREFIX "$ENV{ANGULON_WINDOWS_CACHE}/prefix")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(ANGULON_WINDOWS_PREFIX "$ENV{XDG_CACHE_HOME}/angulon-windows/prefix")
  else()
    set(ANGULON_WINDOWS_PREFIX "$ENV{HOME}/.cache/angulon-windows/prefix")
  endif()
endif()
set(ANGULON_WINDOWS_PREFIX "${ANGULON_WINDOWS_PREFIX}" CACHE PATH
    "The GMP, MPFR, zlib and SDL2 built for Windows (scripts/windows-libs)")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${ANGULON_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program and module carries the C and C++ runtimes and the threads
# library in it: nothing but Windows' own DLLs is needed beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# The tests, and the discovery of the test cases, run the Windows programs
# under wine64 in the cache's wine prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine_run.sh)
