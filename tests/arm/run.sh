#!/bin/sh
# The ARM stage of the test command: for arm64 and armhf, builds everything
# with the cross toolchain (warnings as errors), runs the sign library's and
# the emulated sign's tests under qemu-user, runs marqueon -> sign library ->
# sign-emulator end to end (socket and serial face, read back), builds the
# four Debian packages and checks them (the armhf ones also on an ARMv6
# processor, which they refuse), then compares the packages of amd64, arm64
# and armhf and installs their library packages side by side. Needs the ARM part of the test set
# (scripts/install-dependencies --test) and binfmt_misc for qemu-user: the
# tests start other ARM programs, which the kernel hands to qemu. Run as
# root it registers qemu-aarch64 and qemu-arm itself when they are missing;
# where it cannot, it says so and only builds, packages and compares.
set -eu
cd "$(dirname "$0")/../.."
jobs=${MARQUEON_JOBS:-$(nproc)}

# Tests that cannot run under qemu-user (they run on x86-64 only):
# - ClosingLeavesTheLineAsItWasFound asks the line whether it is exclusive
#   (TIOCGEXCL), an ioctl qemu-user does not translate;
# - LineBreaksDuringTheReadBack and StopDuringACall read which system call a
#   thread waits in from /proc/self/task/*/syscall, which names the host's
#   system call under emulation;
# - the terminal face's tests under tmux (TerminalFace, TerminalGivenBack)
#   never see the face's screen under qemu-user;
# - SocketStart loads every core on purpose and runs alone: under emulation
#   it only costs the stage its time.
# - Connections.TheLogNamesTheProcessThatConnected expects the test's own
#   program name in the emulated sign's log, where qemu-user shows its own.
not_under_qemu='LineTest\.ClosingLeavesTheLineAsItWasFound|LineBreaksDuringTheReadBack|StopDuringACall|TerminalFace\.|TerminalGivenBack|SocketStart\.|Connections\.TheLogNamesTheProcessThatConnected'

. tests/arm/binfmt.sh
runs=yes
for name in aarch64 arm; do
  qemu_binfmt_ready "$name" || runs=no
done
# A container that may not mount binfmt_misc cannot start ARM programs: the
# builds, packages, lintian and the comparison still run, and the gap is said
# loudly rather than failing a run that can do nothing about it.
if [ "$runs" = no ]; then
  echo "NOTE: qemu-user is not registered with binfmt_misc here, so no ARM program runs in this stage:" \
    "run it as root once (it registers /usr/lib/binfmt.d/qemu-*.conf itself), or register those files" \
    "with systemd-binfmt; built, packaged, lintian and compared only" >&2
fi

mkdir -p build
started=$(date +%s)
step() { echo "-- $* ($(($(date +%s) - started)) s)"; }
for arch in arm64 armhf; do
  case $arch in
    arm64) machine=AArch64 ;;
    armhf) machine=ARM ;;
  esac
  build=build/$arch
  step "$arch: build"
  cmake -S . -B "$build" --toolchain "cmake/toolchains/linux-$arch.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DBUILD_TESTING=ON -DMARQUEON_BENCHMARKS=OFF >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
  cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 || { tail -n 60 "$build.build.log"; exit 1; }
  if [ "$runs" = yes ]; then
    step "$arch: the sign library's and the emulated sign's tests under qemu-user"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" -L 'sign-' -E "$not_under_qemu" --timeout 180 \
      >"$build.ctest.log" 2>&1 || { grep -v '^ *[0-9]*/[0-9]* Test.*Passed' "$build.ctest.log" | tail -n 150; exit 1; }
    grep -E '^[0-9]+% tests passed' "$build.ctest.log"
    step "$arch: marqueon, sign library and sign-emulator end to end"
    tests/arm/end_to_end.sh "$build/bin" "$machine"
  fi
  step "$arch: Debian packages"
  ./scripts/package "build/package-$arch" "$arch" >"build/package-$arch.log" 2>&1 ||
    { tail -n 60 "build/package-$arch.log"; exit 1; }
  if [ "$runs" = yes ]; then
    ./tests/install/debian_package.sh "build/package-$arch/debs"
    if [ "$arch" = armhf ]; then
      step "armhf: the packages refuse an ARMv6 processor, take ARMv7 and later"
      tests/arm/armv6_refusal.sh "build/package-$arch/debs"
    fi
  else
    lintian --pedantic --fail-on error,warning,pedantic "build/package-$arch/debs"/*.deb
  fi
done

step "the packages of amd64, arm64 and armhf side by side"
if [ ! -d build/package/debs ]; then
  ./scripts/package build/package >build/package.log 2>&1 || { tail -n 60 build/package.log; exit 1; }
fi
tests/arm/compare_packages.sh build/package/debs build/package-arm64/debs build/package-armhf/debs
step "the library packages of amd64, arm64 and armhf installed side by side"
tests/arm/side_by_side.sh build/package/debs build/package-arm64/debs build/package-armhf/debs
step "done"
