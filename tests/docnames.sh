#!/bin/sh
# SPDX-License-Identifier: MIT
# A map of the code must not name what is not there. Run from the source
# tree with the documents to check, for example:
#
#   sh tests/docnames.sh docs/architecture.md
#
# In each document, every name in backticks is held to the tree:
#
#   a path    (`host/input_core.h`, `data/songs/`, `host/*.cpp`) must exist;
#             paths under build/ are made by the build and are left alone
#   a name    (`redrawboard`, `pt::careerscore`, `host::InputCore`,
#             `lib()`, `board[18][18]`) must be a word of the code, that is
#             of a .h, .cpp, .c, .sh, .py, .js, .mjs or CMake file outside
#             docs/ and the build folders: the last part after ::, or the
#             namespace when it ends in ::
#   a test    (`Suite.Name`) must be a word of the tests
#
# and every relative link target must exist beside the document. Anything
# else in backticks (a command line, a file name made up of parts) is not
# checked. Prints each name that is not there and fails when there is one.
set -u
words=$(mktemp)
trap 'rm -f "$words" "$words.names" "$words.bad"' EXIT
grep -rhoE '[A-Za-z_][A-Za-z0-9_]*' --include='*.h' --include='*.cpp' --include='*.c' --include='*.sh' \
  --include='*.py' --include='*.js' --include='*.mjs' --include='*.cmake' --include='CMakeLists.txt' \
  --exclude-dir=.git --exclude-dir='build*' --exclude-dir=docs --exclude-dir=node_modules . |
  sort -u >"$words"

status=0
missing() {  # document, what is missing
  echo "$1: $2"
  status=1
}

for doc in "$@"; do
  dir=$(dirname "$doc")
  # Each backticked text on a line of its own.
  grep -oE '`[^`]+`' "$doc" | sed 's/^`//; s/`$//' >"$words.names"
  # Names are looked up among the words at once; paths are printed for
  # the shell to look for.
  paths=$(awk -v doc="$doc" '
    NR == FNR { word[$0] = 1; next }
    /^[A-Za-z0-9_.*-]+(\/[A-Za-z0-9_.*-]*)+$/ {
      if ($0 !~ /^build(-[a-z]+)?\//) print
      next
    }
    /^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*(::)?([[(].*)?$/ {
      w = $0; sub(/[[(].*$/, "", w); sub(/::$/, "", w); sub(/^.*::/, "", w)
      if (!(w in word)) print doc ": no name " $0 > "/dev/stderr"
      next
    }
    /^[A-Z][A-Za-z0-9]*\.[A-Z][A-Za-z0-9]*$/ {
      t = $0; sub(/^[^.]*\./, "", t)
      if (!(t in word)) print doc ": no test " $0 > "/dev/stderr"
    }' "$words" "$words.names" 2>"$words.bad")
  if [ -s "$words.bad" ]; then
    cat "$words.bad"
    status=1
  fi
  # A glob that matches expands to what is there; one that does not stays
  # as it is written, and is not there.
  for n in $paths; do
    [ -e "$n" ] || missing "$doc" "no path $n"
  done
  for target in $(grep -oE '\]\([^)#]+' "$doc" | sed 's/^](//'); do
    case $target in *://*) continue ;; esac
    [ -e "$dir/$target" ] || missing "$doc" "no link target $target"
  done
done
exit $status
