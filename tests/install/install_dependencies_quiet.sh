#!/bin/sh
# scripts/install-dependencies keeps apt's progress to itself: on success it
# prints one line naming what it installs; when apt fails, apt's own output
# follows on standard error and the script fails. It runs here with
# stand-ins for dpkg-query (nothing installed), dpkg and apt-cache, apt-get
# (chatty, failing on demand), id and sudo (which, like the real one, starts its command with a
# clean environment), as root and as a user, for the run set and the test set.
set -u
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stand_ins="$scratch/stand-ins"
mkdir "$stand_ins"
cat >"$stand_ins/dpkg-query" <<'EOF'
#!/bin/sh
exit 1
EOF
cat >"$stand_ins/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$APT_CALLS"
i=0
while [ "$i" -lt 50 ]; do echo "Reading package lists... $i%"; i=$((i + 1)); done
echo "apt says: step $1" >&2
case " $* " in *" $APT_FAILS "*) exit 100 ;; esac
exit 0
EOF
# dpkg and apt-cache: a machine of amd64 with arm64 and armhf known, where
# apt has a wine32 of each (which the script must leave out).
cat >"$stand_ins/dpkg" <<'EOF'
#!/bin/sh
case "$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) printf 'arm64\narmhf\n' ;;
  *) echo "dpkg $*" >>"$APT_CALLS" ;;
esac
EOF
cat >"$stand_ins/apt-cache" <<'EOF'
#!/bin/sh
[ "$1" = show ] && case "$2" in wine32:*) exit 0 ;; esac
exit 100
EOF
cat >"$stand_ins/id" <<'EOF'
#!/bin/sh
echo "$AS_UID"
EOF
cat >"$stand_ins/sudo" <<'EOF'
#!/bin/sh
exec env -i PATH="$PATH" APT_CALLS="$APT_CALLS" APT_FAILS="$APT_FAILS" "$@"
EOF
chmod +x "$stand_ins"/*

status=0
fail() { echo "$*"; status=1; }
run_set=$(sh "$source_dir/scripts/install-dependencies" --list-run)
test_set=$(sh "$source_dir/scripts/install-dependencies" --list-test)
for uid in 0 1000; do
  for set in "" --test; do
    for fails in nothing update install; do
      case=" (uid $uid, set '${set:-run}', apt fails at: $fails)"
      : >"$scratch/calls"
      env -u DEBIAN_FRONTEND PATH="$stand_ins:$PATH" AS_UID=$uid APT_CALLS="$scratch/calls" APT_FAILS=$fails \
        sh "$source_dir/scripts/install-dependencies" $set >"$scratch/out" 2>"$scratch/err"
      result=$?
      wanted=$run_set
      [ -z "$set" ] || wanted="$wanted $test_set"
      [ "$(cat "$scratch/out")" = "Installing: $(echo $wanted)" ] ||
        fail "standard output is not the one line naming the packages$case:$(echo; cat "$scratch/out")"
      install_call="apt-get install -y $(echo $wanted) wine32:arm64- wine32:armhf- (DEBIAN_FRONTEND=noninteractive)"
      case $fails in
        nothing)
          [ "$result" -eq 0 ] || fail "ended with status $result$case"
          [ ! -s "$scratch/err" ] || fail "apt's output was shown$case:$(echo; cat "$scratch/err")"
          [ "$(cat "$scratch/calls")" = "apt-get update (DEBIAN_FRONTEND=)
$install_call" ] || fail "apt-get was called otherwise$case:$(echo; cat "$scratch/calls")" ;;
        *)
          [ "$result" -ne 0 ] || fail "ended with status 0$case"
          grep -q "apt says: step $fails" "$scratch/err" &&
            grep -q "Reading package lists... 49%" "$scratch/err" ||
            fail "apt's output was not shown$case:$(echo; cat "$scratch/err")"
          said="installing the packages failed"
          [ "$fails" != update ] || said="apt-get update failed"
          grep -q "$said" "$scratch/err" || fail "no line says what failed$case"
          if [ "$fails" = update ] && grep -q "apt-get install" "$scratch/calls"; then
            fail "installed after a failed update$case"
          fi ;;
      esac
    done
  done
done
[ "$status" -ne 0 ] || echo "install-dependencies is quiet unless apt fails"
exit "$status"
