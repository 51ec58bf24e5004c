#!/bin/sh
# The man pages render through man(1) and groff without a warning, and each
# has the sections a reader looks for.
set -u
status=0
for page in "$@"; do
  name=$(basename "$page")
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || { echo "$name: man warns:"; echo "$out"; status=1; }
  out=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
  [ -z "$out" ] || { echo "$name: groff -ww warns:"; echo "$out"; status=1; }
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    printf '%s\n' "$text" | grep -q "^$section" || { echo "$name: no $section section"; status=1; }
  done
done
[ "$status" -ne 0 ] || echo "man pages render cleanly"
exit "$status"
