# Shared part of the mingw-w64 cross toolchains. The including file sets
# MARQUEON_MINGW_TRIPLE (x86_64-w64-mingw32 or i686-w64-mingw32) and
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix compilers: their C++ runtime has std::thread and std::mutex
# (over winpthreads); the -win32 ones do not.
set(CMAKE_C_COMPILER ${MARQUEON_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARQUEON_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MARQUEON_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MARQUEON_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthreads go into every program and DLL we
# build, so nothing but system DLLs (and the sign's library) has to lie
# beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
