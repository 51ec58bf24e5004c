# shellcheck shell=sh
# The one place that names the Wine the tests run: Debian's 64-bit loader and
# wineserver, called directly. /usr/bin/wine would start /usr/lib/wine/wine
# instead whenever some wine32 is installed, an ARM one included, which
# cannot run an x86-64 program. Sourced by tests/wine/wine_session.sh and
# scripts/check-tools; the tests' own runs take both paths from the session.
# WINELOADER and WINESERVER make every program Wine starts in turn (wineboot,
# the desktop, a child process) use the same two.
WINELOADER=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
export WINELOADER WINESERVER
