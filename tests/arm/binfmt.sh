# shellcheck shell=sh
# qemu_binfmt_ready NAME (aarch64 or arm): whether the kernel hands that
# architecture's programs to qemu-user, as the ARM tests need (they start
# other ARM programs). Run as root it registers qemu-user-binfmt's entry
# itself when missing (mounting binfmt_misc first where needed): nothing else
# does on a machine without systemd. Sourced by tests/arm/run.sh and
# scripts/check-tools.
qemu_binfmt_ready() {
  binfmt=/proc/sys/fs/binfmt_misc
  if [ ! -e "$binfmt/qemu-$1" ] && [ "$(id -u)" = 0 ]; then
    [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
    if [ -e "$binfmt/register" ]; then
      cat "/usr/lib/binfmt.d/qemu-$1.conf" >"$binfmt/register" 2>/dev/null || true
    fi
  fi
  [ "$(head -n 1 "$binfmt/qemu-$1" 2>/dev/null)" = enabled ]
}
