#!/bin/sh
# The armhf packages on an ARMv6 processor (Raspberry Pi 1, Zero): those
# with programs or the library refuse to install there, in one line that
# says why and where to read on, and nothing of theirs is unpacked; on ARMv7
# and later, and on a 64-bit ARM system, they install. The real dpkg runs
# their real preinst; the processor is qemu-user's model (qemu-arm -cpu),
# which `uname -m` reports as the kernel does. Debian's armhf programs stop
# at once on an ARMv6 model ("Illegal instruction", as on the boards; checked
# first), so uname is tests/arm/uname_machine.c, ARMv6 code making the system
# call alone. qemu-user leaves /proc/cpuinfo the host's: its cases lay the
# text of a board's over it in a mount namespace of their own.
# Usage: armv6_refusal.sh DEBS_DIR (the armhf packages of scripts/package)
set -u
debs=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*"; exit 1; }
deb() { echo "$debs/$1_"*.deb; }
[ "$(dpkg-deb -f "$(deb libbetabriteusb1)" Architecture)" = armhf ] || fail "$debs does not hold armhf packages"
refusing="marqueon sign-emulator libbetabriteusb1"

flags="-Os -nostdlib -static -ffreestanding -fno-stack-protector -fno-pie -no-pie"
# shellcheck disable=SC2086 # the flags are meant to split into words
if ! arm-linux-gnueabihf-gcc $flags -marm -march=armv6+fp "$here/uname_machine.c" -o "$scratch/uname-arm" ||
  ! aarch64-linux-gnu-gcc $flags "$here/uname_machine.c" -o "$scratch/uname-aarch64"; then
  fail "the small uname program does not build"
fi

# processor QEMU MODEL: a folder whose uname runs as that processor.
processor() {
  folder="$scratch/cpu-$2"
  mkdir -p "$folder"
  printf '#!/bin/sh\nexec %s -cpu %s %s\n' "$1" "$2" "$scratch/uname-${1#qemu-}" >"$folder/uname"
  chmod +x "$folder/uname"
  echo "$folder"
}

echo "-- the packaged program on an ARMv6 model, without its preinst"
dpkg -x "$(deb marqueon)" "$scratch/unpacked"
timeout 60 qemu-arm -cpu arm1176 -L / "$scratch/unpacked/usr/bin/marqueon" --help >/dev/null 2>&1
status=$?
[ "$status" = 132 ] || fail "marqueon on arm1176 ended with $status, not 132 (Illegal instruction)"

# unpack PACKAGE CASE [PATH [CPUINFO]]: dpkg unpacks PACKAGE into a root of
# its own (the preinst runs outside it, as on the board, with PATH first and
# CPUINFO laid over /proc/cpuinfo); its output in CASE.log.
unpack() {
  root="$scratch/root-$2-$1"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : >"$root/var/lib/dpkg/status"
  dpkg --root="$root" --add-architecture armhf
  package=$(deb "$1") log="$scratch/$2.log" path="${3:+$3:}$PATH" cpuinfo=${4:-}
  set -- env PATH="$path" dpkg --root="$root" --log=/dev/null --force-script-chrootless --force-depends \
    --unpack "$package"
  if [ -n "$cpuinfo" ]; then
    # shellcheck disable=SC2016 # expanded by the inner shell
    set -- unshare --mount sh -c 'mount --bind "$0" /proc/cpuinfo && exec "$@"' "$cpuinfo" "$@"
  fi
  "$@" >"$log" 2>&1
}
said() { grep -c "needs an ARMv7 processor or later" "$scratch/$1.log"; }

# expect refused|installs CASE [PATH [CPUINFO]]
expect() {
  for package in $refusing; do
    if unpack "$package" "$2" "${3:-}" "${4:-}"; then
      [ "$1" = installs ] || { cat "$scratch/$2.log"; fail "$package installs on $2"; }
      [ "$(said "$2")" = 0 ] || { cat "$scratch/$2.log"; fail "$package installs on $2 but says it may not"; }
    else
      [ "$1" = refused ] || { cat "$scratch/$2.log"; fail "$package is refused on $2"; }
      [ "$(said "$2")" = 1 ] || { cat "$scratch/$2.log"; fail "$package is refused on $2 without its one line"; }
      grep "needs an ARMv7" "$scratch/$2.log" | grep -q "arm-boards.md" ||
        fail "the refusal on $2 does not point to arm-boards.md"
      [ -z "$(find "$scratch/root-$2-$package/usr" 2>/dev/null)" ] || fail "$package left files on $2"
    fi
  done
  echo "$2: $1"
}

echo "-- processor models under qemu-user"
expect refused arm1176 "$(processor qemu-arm arm1176)"
expect refused arm926 "$(processor qemu-arm arm926)"
expect installs cortex-a7 "$(processor qemu-arm cortex-a7)"
expect installs cortex-a15 "$(processor qemu-arm cortex-a15)"
expect installs cortex-a53-64bit "$(processor qemu-aarch64 cortex-a53)"
expect installs this-machine
grep "needs an ARMv7" "$scratch/arm1176.log"

echo "-- the kernel's /proc/cpuinfo"
# Boards' texts: a Pi 1 (its "CPU architecture" says 7), a Pi 2, a Pi 3 on a 64-bit kernel.
cat >"$scratch/pi1" <<'TEXT'
processor	: 0
model name	: ARMv6-compatible processor rev 7 (v6l)
BogoMIPS	: 697.95
Features	: half thumb fastmult vfp edsp java tls
CPU implementer	: 0x41
CPU architecture: 7
CPU variant	: 0x0
CPU part	: 0xb76
CPU revision	: 7
TEXT
cat >"$scratch/pi2" <<'TEXT'
processor	: 0
model name	: ARMv7 Processor rev 5 (v7l)
BogoMIPS	: 38.40
Features	: half thumb fastmult vfp edsp neon vfpv3 tls vfpv4 idiva idivt vfpd32 lpae evtstrm
CPU implementer	: 0x41
CPU architecture: 7
CPU variant	: 0x0
CPU part	: 0xc07
CPU revision	: 5
TEXT
cat >"$scratch/pi3-64" <<'TEXT'
processor	: 0
BogoMIPS	: 38.40
Features	: fp asimd evtstrm crc32 cpuid
CPU implementer	: 0x41
CPU architecture: 8
CPU variant	: 0x0
CPU part	: 0xd03
CPU revision	: 4
TEXT
if ! unshare --mount sh -c "mount --bind '$scratch/pi1' /proc/cpuinfo" 2>/dev/null; then
  echo "NOTE: no mount namespace here: the /proc/cpuinfo cases are left out" >&2
  exit 0
fi
expect refused pi1 "" "$scratch/pi1"
expect installs pi2 "" "$scratch/pi2"
expect installs pi3-64bit-kernel "" "$scratch/pi3-64"
