# Shared part of the ARM Linux cross toolchains (Debian's
# crossbuild-essential-arm64 / -armhf, the libraries through multiarch: the
# :arm64 or :armhf -dev packages). The including file sets
# MARQUEON_CROSS_TRIPLE (aarch64-linux-gnu or arm-linux-gnueabihf),
# MARQUEON_QEMU (qemu-aarch64 or qemu-arm) and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${MARQUEON_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MARQUEON_CROSS_TRIPLE}-g++)
# Multiarch keeps the target's libraries and CMake packages in
# /usr/lib/TRIPLE and its headers in /usr/include: the root stays /, and the
# library folder names the architecture so no x86-64 library is taken.
set(CMAKE_LIBRARY_ARCHITECTURE ${MARQUEON_CROSS_TRIPLE})
# pkg-config reads only the target's .pc files and the architecture-free ones.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${MARQUEON_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# What was built runs under qemu-user (Debian's qemu-user): the test lists
# are read and the tests run through it. The target's loader and libraries
# are the multiarch ones (/lib/ld-linux-*.so.*), so it needs no -L; programs
# that a test starts in turn run through binfmt_misc (tests/arm/run.sh).
find_program(MARQUEON_QEMU_PATH ${MARQUEON_QEMU})
if(MARQUEON_QEMU_PATH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MARQUEON_QEMU_PATH})
endif()

# No -Wpsabi notes. GCC notes each function whose arguments' passing changed
# in GCC 7.1 on 32-bit ARM (an over-aligned type inside a struct, as in a
# vector iterator over std::pair<int64_t, int>) or in GCC 9 and 10 on arm64
# (bit-fields, empty bases): they matter only where code built by a GCC
# before the change calls code built after it with such a struct by value.
# Every object here is built by the one compiler of this toolchain, and what
# leaves our binaries is plain C: the sign library's three entry points take
# and return only a pointer, an int32_t and floats (betabrite_usb.h), and the
# window module's one entry takes nothing and returns a pointer (built with
# the program, never apart). A compile option, not CMAKE_CXX_FLAGS_INIT, so that it
# holds when the flags are given (scripts/package gives dpkg-buildflags').
add_compile_options(-Wno-psabi)
