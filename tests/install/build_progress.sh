#!/bin/sh
# tools/build-progress, the line scripts/run shows while it builds, on a real
# CMake build of a small C project: on a terminal (a pseudo-terminal from
# script(1)) one line rewritten in place with the percentage; elsewhere a few
# plain lines; the whole build output in the log and none of it on the
# screen; a failed build shows the compiler's error from the log's end and
# ends with the build's status; and the line moves while the build runs.
# shellcheck disable=SC2016 # the inner shells expand their own arguments
set -u
tool="$(cd "$1" && pwd)/tools/build-progress"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

mkdir "$work/project"
for n in 1 2 3 4 5 6 7 8; do echo "int part$n(void) { return $n; }" >"$work/project/part$n.c"; done
cat >"$work/project/CMakeLists.txt" <<'CODE'
cmake_minimum_required(VERSION 3.16)
project(tiny C)
file(GLOB parts ${CMAKE_SOURCE_DIR}/*.c)
add_library(tiny STATIC ${parts})
CODE
# The build scripts/run makes, in small.
build() {
  timeout 120 "$tool" "$work/build.log" "Building tiny" sh -c \
    'cmake -S "$1" -B "$2" -G "Unix Makefiles" && cmake --build "$2" -j 2' build "$work/project" "$work/build-$1"
}

echo "-- not on a terminal"
build plain >"$work/plain.out" 2>&1 || fail "the build failed: $(cat "$work/plain.out")"
grep -q "$(printf '\r')" "$work/plain.out" && fail "carriage returns where no terminal is: $(cat "$work/plain.out")"
grep -v '^Building tiny' "$work/plain.out" && fail "lines other than the progress line's"
lines=$(wc -l <"$work/plain.out")
[ "$lines" -ge 3 ] && [ "$lines" -le 13 ] || fail "$lines lines, not a few: $(cat "$work/plain.out")"
head -n 1 "$work/plain.out" | grep -qF "$work/build.log" || fail "the first line does not name the log"
grep -qx 'Building tiny: [0-9]*%' "$work/plain.out" || fail "no percentage shown: $(cat "$work/plain.out")"
[ "$(tail -n 1 "$work/plain.out")" = "Building tiny: done" ] || fail "does not end in 'done': $(cat "$work/plain.out")"
grep -q "Built target tiny" "$work/build.log" && grep -q "Build files have been written" "$work/build.log" ||
  fail "the log lacks the configure or build output: $(cat "$work/build.log")"

echo "-- on a terminal"
TERM=dumb timeout 120 script -qec "$(printf '%s ' "$tool" "$work/build.log" "'Building tiny'" sh -c \
  "'cmake -S \"\$1\" -B \"\$2\" -G \"Unix Makefiles\" && cmake --build \"\$2\" -j 2'" build "$work/project" \
  "$work/build-terminal")" /dev/null >"$work/terminal.out" 2>&1 || fail "the build failed: $(cat "$work/terminal.out")"
# One line on the screen: the updates are carriage returns, one line end at the close.
screen=$(tr -d '\r' <"$work/terminal.out" | wc -l)
[ "$screen" -eq 1 ] || fail "$screen lines on the terminal, not one: $(cat "$work/terminal.out")"
updates=$(tr '\r' '\n' <"$work/terminal.out" | grep -c 'Building tiny: [0-9]*% ')
[ "$updates" -ge 3 ] || fail "the line moved $updates times: $(cat -A "$work/terminal.out")"
tr '\r' '\n' <"$work/terminal.out" | grep -v '^$' | tail -n 1 | grep -q "^Building tiny: done (full output: $work/build.log) *\$" ||
  fail "the line does not end in 'done' and the log's name: $(cat -A "$work/terminal.out")"
grep -q "Building C object" "$work/terminal.out" && fail "the build's own output reached the terminal"

echo "-- a failing build"
echo "int broken(void) { return undeclared_name; }" >"$work/project/broken.c"
build failing >"$work/failing.out" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a failed build ended with status 0: $(cat "$work/failing.out")"
grep -q "error: .undeclared_name. undeclared" "$work/failing.out" ||
  fail "the compiler's error is not shown: $(cat "$work/failing.out")"
grep -qF "the end of $work/build.log" "$work/failing.out" || fail "the log is not named: $(cat "$work/failing.out")"
grep -q "Building tiny: failed" "$work/failing.out" || fail "the line does not say 'failed'"
rm "$work/project/broken.c"

echo "-- the line moves while the build runs"
# A step that waits to be let go: its percentage is shown before it ends.
"$tool" "$work/slow.log" "Building slow" sh -c \
  'echo "[ 40%] Building C object slow.o"; deadline=0; while [ ! -e "$1" ] && [ "$deadline" -lt 400 ]; do
     deadline=$((deadline + 1)); sleep 0.05; done' build "$work/go" >"$work/slow.out" 2>&1 &
slow=$!
tries=0
until grep -q "Building slow: 40%" "$work/slow.out"; do
  tries=$((tries + 1))
  [ "$tries" -le 200 ] || { touch "$work/go"; wait "$slow"; fail "no percentage while the build ran: $(cat "$work/slow.out")"; }
  sleep 0.05
done
touch "$work/go"
wait "$slow" || fail "the slow build failed"
echo "the progress line moves, the log holds the build and a failure shows its end"
