# Sourced by the install tests: check_installed_readmes ROOT PREFIX SOURCE_README checks
# the README.md of each package's documents folder in an installed tree
# (ROOT: where the tree was unpacked, empty for a real install; PREFIX: the
# prefix the paths in the README name, /usr for the packages). Each README is
# there, is not the source tree's README (nor speaks of the source tree:
# scripts/, docs/, build/), and everything it points to is installed: each
# relative link beside it, each absolute path but a device's, each man page
# it says to read. Prints what is wrong and returns 1; silent otherwise. Its
# variables all start with readme_, apart from the sourcing script's.

check_installed_readmes() {
  readme_root=$1
  readme_prefix=$2
  readme_source=$3
  [ -f "$readme_source" ] || { echo "no source README at $readme_source"; return 1; }
  readme_problems=""
  for readme_package in marqueon libbetabriteusb1 libbetabriteusb-dev sign-emulator; do
    readme_file="$readme_root$readme_prefix/share/doc/$readme_package/README.md"
    if [ ! -f "$readme_file" ]; then
      readme_problems="$readme_problems$readme_package: no README.md in $readme_prefix/share/doc/$readme_package
"
      continue
    fi
    if cmp -s "$readme_file" "$readme_source"; then
      readme_problems="$readme_problems$readme_package: its README.md is the source tree's
"
    fi
    readme_source_paths=$(grep -nE '(^|[^A-Za-z0-9_/.-])(\./)?(scripts|docs|build|tools|cmake)/' "$readme_file")
    [ -z "$readme_source_paths" ] || readme_problems="$readme_problems$readme_package: README.md speaks of the source tree:
$readme_source_paths
"
    # Markdown links that are not addresses: files beside the README.
    for readme_link in $(grep -oE '\]\([^)#[:space:]]+' "$readme_file" | sed 's/^](//' | grep -v '^[a-z]*:' | sort -u); do
      [ -e "$(dirname "$readme_file")/$readme_link" ] || readme_problems="$readme_problems$readme_package: README.md links $readme_link, which is not installed
"
    done
    # Absolute paths (but devices, which the user's machine has or not).
    for readme_path in $(grep -oE '(^|[[:space:]`(])/[A-Za-z0-9._/+-]+' "$readme_file" | sed 's/^[^/]*//; s/[.]*$//' |
                  grep -v '^/dev/' | sort -u); do
      [ -e "$readme_root$readme_path" ] || readme_problems="$readme_problems$readme_package: README.md names $readme_path, which is not installed
"
    done
    for readme_page in $(grep -oE '`man [a-z-]+`' "$readme_file" | sed 's/`man //; s/`//' | sort -u); do
      [ -e "$readme_root$readme_prefix/share/man/man1/$readme_page.1.gz" ] || readme_problems="$readme_problems$readme_package: README.md says man $readme_page, which is not installed
"
    done
  done
  [ -z "$readme_problems" ] && return 0
  printf '%s' "$readme_problems"
  return 1
}
