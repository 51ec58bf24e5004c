# marqueon, its sign library and the emulated sign for 64-bit ARM Linux
# (Raspberry Pi OS 64-bit, Debian arm64), with crossbuild-essential-arm64:
#   cmake -S . -B build/arm64 --toolchain cmake/toolchains/linux-arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MARQUEON_CROSS_TRIPLE aarch64-linux-gnu)
# The Debian architecture the packages are for (tools/packaging/packaging.cmake).
set(MARQUEON_DEB_ARCHITECTURE arm64)
set(MARQUEON_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-arm-common.cmake)
