# marqueon, its sign library and the emulated sign for 32-bit ARM Linux with
# hardware floating point (ARMv7 and later: Raspberry Pi 2 on, Debian armhf),
# with crossbuild-essential-armhf:
#   cmake -S . -B build/armhf --toolchain cmake/toolchains/linux-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(MARQUEON_CROSS_TRIPLE arm-linux-gnueabihf)
# The Debian architecture the packages are for (tools/packaging/packaging.cmake).
set(MARQUEON_DEB_ARCHITECTURE armhf)
set(MARQUEON_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-arm-common.cmake)
