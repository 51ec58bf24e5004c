# marqueon.exe for 32-bit x86 Windows, with Debian's g++-mingw-w64-i686-posix:
#   cmake -S . -B build/windows-i686 --toolchain cmake/toolchains/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MARQUEON_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
