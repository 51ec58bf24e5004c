#!/bin/sh
# One Wine session for all the Wine tests of a run: a private X server
# (Xvfb picks a free display number itself), one Wine prefix under the build
# folder, created once, and one wineserver kept alive until the end, so each
# test pays only for a program start.
#   wine_session.sh start FOLDER | stop FOLDER
# Tests read FOLDER/display, FOLDER/prefix-path, FOLDER/wine-loader and
# FOLDER/wineserver.
set -eu
action=$1
folder=$2
# shellcheck source=tests/wine/wine64.sh
. "$(dirname "$0")/wine64.sh"
mkdir -p "$folder"
export WINEPREFIX="$folder/prefix"
export WINEDEBUG=-all
# No Mono or Gecko: their install prompts would wait for a click.
export WINEDLLOVERRIDES="mscoree,mshtml="

stop() {
  if [ -d "$WINEPREFIX" ]; then
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
  fi
  if [ -f "$folder/xvfb.pid" ]; then
    kill "$(cat "$folder/xvfb.pid")" 2>/dev/null || true
    rm -f "$folder/xvfb.pid"
  fi
}

case "$action" in
stop)
  stop
  ;;
start)
  stop
  rm -f "$folder/display" "$folder/display.tmp" "$folder/wine-loader" "$folder/wineserver"
  # Its output goes to a file: the test runner waits for every holder of its
  # pipes to end.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display.tmp" >"$folder/xvfb.log" 2>&1 &
  echo $! >"$folder/xvfb.pid"
  tries=0
  while [ ! -s "$folder/display.tmp" ]; do
    tries=$((tries + 1))
    [ $tries -lt 200 ] || { echo "Xvfb did not start"; cat "$folder/xvfb.log"; exit 1; }
    sleep 0.05
  done
  display=":$(tr -d '\n' <"$folder/display.tmp")"
  export DISPLAY="$display"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINELOADER" wineboot -i >"$folder/wineboot.log" 2>&1
  fi
  # Kept running between programs (it would otherwise end a few seconds
  # after each); "already running" is fine too.
  "$WINESERVER" -p >"$folder/wineserver.log" 2>&1 </dev/null || true
  # The session's desktop process starts with the first program; have it
  # start now, on this display.
  "$WINELOADER" cmd /c exit >"$folder/first-start.log" 2>&1 </dev/null
  echo "$display" >"$folder/display"
  echo "$WINEPREFIX" >"$folder/prefix-path"
  echo "$WINELOADER" >"$folder/wine-loader"
  echo "$WINESERVER" >"$folder/wineserver"
  echo "Wine session on display $display, prefix $WINEPREFIX"
  ;;
*)
  echo "usage: $0 start|stop FOLDER" >&2
  exit 2
  ;;
esac
