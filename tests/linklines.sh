#!/bin/sh
# SPDX-License-Identifier: MIT
# No link line of the build names a library twice. The libraries form a
# ladder (see CMakeLists.txt), so each appears once, below everything that
# uses it; a repeat means a target or a library names one it already gets
# from another, or a cycle has come back.
#
#   linklines.sh <build folder>
#
# Reads build.ninja (Ninja) or every link.txt (Makefiles), prints each
# offending target with the repeated libraries and fails when there is one.
set -u
build=$1
if [ -f "$build/build.ninja" ]; then
  # "build <target>: CXX_EXECUTABLE_LINKER__..." is followed by its variables,
  # LINK_LIBRARIES among them.
  lines=$(awk '/^build [^:]*: [A-Z_]*LINKER/ { t = $2; sub(/:$/, "", t) }
               /^  LINK_LIBRARIES = / { sub(/^  LINK_LIBRARIES = /, ""); print t " " $0 }' "$build/build.ninja")
else
  lines=$(find "$build" -name link.txt | while read -r f; do echo "$f $(cat "$f")"; done)
fi
[ -n "$lines" ] || { echo "linklines.sh: no link lines found in $build" >&2; exit 2; }
bad=$(echo "$lines" | awk '{
  delete seen; rep = ""
  for (i = 2; i <= NF; i++) {
    if ($i !~ /\.(a|so)(\.[0-9.]*)?$/ && $i !~ /^-l/) continue
    if (seen[$i]++ == 1) rep = rep " " $i
  }
  if (rep != "") print $1 ":" rep
}')
[ -z "$bad" ] && exit 0
echo "libraries named twice on a link line:"
echo "$bad"
exit 1
