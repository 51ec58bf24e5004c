#!/bin/sh
# The packages' versions hold together: the changelog's newest entry names
# the project's version (project() in CMakeLists.txt, from which the
# packages, betabriteusb.pc and the CMake package take theirs), each entry
# parses as dpkg reads it (its date in RFC 2822 form) and is newer than the
# one below it, and no symbol of the symbols file appeared in a version past
# the project's.
# Usage: package_versions.sh SOURCE_DIR PROJECT_VERSION
set -u
changelog="$1/tools/packaging/changelog"
symbols="$1/tools/packaging/symbols"
project=$2
fail() { echo "$*"; exit 1; }

entries=$(dpkg-parsechangelog -l "$changelog" --format rfc822 --all 2>"${TMPDIR:-/tmp}/changelog.$$")
errors=$(cat "${TMPDIR:-/tmp}/changelog.$$"); rm -f "${TMPDIR:-/tmp}/changelog.$$"
[ -z "$errors" ] || fail "dpkg-parsechangelog reads $changelog with complaints: $errors"
newest=$(dpkg-parsechangelog -l "$changelog" -S Version)
[ "$newest" = "$project" ] ||
  fail "the changelog's newest entry is $newest, the project's version (CMakeLists.txt) $project"

versions=$(echo "$entries" | sed -n 's/^Version: //p')
[ "$(echo "$versions" | wc -l)" = "$(grep -c '^ -- ' "$changelog")" ] ||
  fail "the changelog's trailers are not one for each of these entries: $versions"
previous=""
for version in $versions; do
  if [ -n "$previous" ] && ! dpkg --compare-versions "$version" lt "$previous"; then
    fail "the changelog's entry $version is not older than the one above it, $previous"
  fi
  previous=$version
done
# A date is in RFC 2822 form when date(1) writes it back the same, weekday included.
echo "$entries" | sed -n 's/^Date: //p' | while read -r date; do
  [ "$(LC_ALL=C date -R -d "$date" 2>/dev/null)" = "$date" ] || fail "not a date in RFC 2822 form: $date"
done || exit 1

sed -n 's/^ [^ ]* \([^ ]*\).*/\1/p' "$symbols" | while read -r since; do
  dpkg --compare-versions "$since" le "$project" ||
    fail "the symbols file names version $since, past the project's $project"
done || exit 1
echo "versions agree: $project, $(echo "$versions" | wc -l) changelog entries"
