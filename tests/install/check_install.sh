#!/bin/sh
# SPDX-License-Identifier: MIT
# Installing and packaging, as a player or a packager would:
#   check_install.sh prefix BUILD   cmake --install into a temporary prefix,
#                                   validate the desktop entry, the metainfo,
#                                   the icons and the manual page, and start
#                                   the installed command with the dummy
#                                   drivers until it is told to end
#   check_install.sh deb BUILD      cpack -G DEB, its dependencies, lintian
#                                   (and its pedantic hardening tags), and
#                                   that cpack built no test program
#   check_install.sh same SOURCE     two package builds, as a player's build
#                                   in two fresh directories, give the same
#                                   bytes
set -eu
what=$1
build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

case "$what" in
prefix)
  cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
  p=$tmp/prefix
  for f in bin/turncoat bin/turncoat-headless libexec/turncoat/turncoat share/turncoat/vembrost.dat \
           share/turncoat/dovka.pic share/man/man6/turncoat.6.gz share/man/man6/turncoat-headless.6.gz \
           share/doc/turncoat/copyright share/icons/hicolor/scalable/apps/turncoat.svg; do
    [ -e "$p/$f" ] || fail "$f is not installed"
  done
  "$p/bin/turncoat-headless" --version | grep -qx "turncoat-headless [0-9.]*" || fail "turncoat-headless --version"
  grep -q '<svg ' "$p/share/icons/hicolor/scalable/apps/turncoat.svg" || fail "the scalable icon is no SVG"
  for s in 16 22 24 32 48 64 128 256 512; do
    icon=$p/share/icons/hicolor/${s}x$s/apps/turncoat.png
    [ -f "$icon" ] || fail "no $s x $s icon"
    # The PNG header's width and height.
    size=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
    [ "$size" = "${s}x$s" ] || fail "the $s x $s icon is $size"
  done
  entry=$(ls "$p"/share/applications/*.desktop)
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  grep -qx "Exec=$p/bin/turncoat" "$entry" || fail "the desktop entry does not name $p/bin/turncoat"
  grep -qx "StartupWMClass=turncoat" "$entry" || fail "the desktop entry names no window class"
  appstreamcli validate --no-net "$p"/share/metainfo/*.metainfo.xml >"$tmp/as.log" 2>&1 || {
    cat "$tmp/as.log"; fail "appstreamcli rejects the metainfo"; }
  if command -v man >/dev/null 2>&1; then
    man -l "$p/share/man/man6/turncoat.6.gz" 2>&1 >/dev/null | grep . && fail "the manual page has faults"
  fi
  "$p/bin/turncoat" --version | grep -qx "turncoat [0-9.]*" || fail "--version"
  "$p/bin/turncoat" --help | grep -q -- "--record FILE" || fail "--help"

  # The installed command prepares a play directory from its own data and
  # plays; SIGTERM (what a desktop sends at log-out) ends it normally.
  export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" XDG_CONFIG_HOME="$tmp/home/config"
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  mkdir -p "$HOME"
  # A bad option: one line, status 2, and no play directory made for it.
  for bad in --bogus --scale=0 --record --data; do
    status=0
    "$p/bin/turncoat" "$bad" >"$tmp/bad.out" 2>"$tmp/bad.err" || status=$?
    [ "$status" -eq 2 ] || fail "turncoat $bad ended with status $status"
    [ ! -s "$tmp/bad.out" ] || fail "turncoat $bad wrote to standard output"
    [ "$(wc -l <"$tmp/bad.err")" -eq 1 ] || fail "turncoat $bad: not one line: $(cat "$tmp/bad.err")"
    [ ! -e "$XDG_DATA_HOME/turncoat" ] || fail "turncoat $bad prepared the play directory"
  done
  status=0
  (cd "$tmp" && timeout --preserve-status -s TERM 3 "$p/bin/turncoat" --scale 1 >"$tmp/game.log" 2>&1) || status=$?
  [ "$status" -eq 0 ] || { cat "$tmp/game.log"; fail "the installed game ended with status $status"; }
  cmp -s "$p/share/turncoat/vembrost.dat" "$XDG_DATA_HOME/turncoat/vembrost.dat" || fail "no play directory was prepared"
  # The settings file is made with its defaults: --scale was for one run.
  grep -qx "scale = 3" "$XDG_CONFIG_HOME/turncoat/settings.ini" || fail "the settings file was not made"
  ;;
deb)
  (cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack failed"; }
  # Packing builds the packaged files and nothing else.
  if grep -E 'Linking CXX executable (tests/|bench/)' "$tmp/cpack.log"; then fail "cpack built test programs"; fi
  deb=$(ls "$tmp"/turncoat_*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for d in opl3-soundfont libsdl2-2.0-0 libsdl2-mixer-2.0-0 libfluidsynth3 libc6; do
    echo "$depends" | grep -q "$d" || fail "the package does not depend on $d"
  done
  dpkg-deb -c "$deb" >"$tmp/contents"
  grep -q ' ./usr/games/turncoat$' "$tmp/contents" || fail "no /usr/games/turncoat"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards '*.desktop' | grep -x 'Exec=/usr/games/turncoat' >/dev/null ||
    fail "the desktop entry does not name /usr/games/turncoat"
  grep -q ' ./usr/games/turncoat-headless$' "$tmp/contents" || fail "no /usr/games/turncoat-headless"
  lintian --pedantic -I "$deb" 2>&1 | grep -v 'running with root privileges' || true
  lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
  # The distribution's hardening: checked functions, relro and immediate binding, PIE.
  if lintian --pedantic -I "$deb" 2>&1 | grep -E 'hardening-'; then fail "lintian finds hardening missing"; fi
  ;;
same)
  # A player's build (tools/play's settings) in two fresh directories, the
  # time stamps from the last commit, as a distribution builds.
  src=$build
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || echo 1798761600)
  export SOURCE_DATE_EPOCH
  jobs=${TURNCOAT_JOBS:-$(nproc)}
  for n in 1 2; do
    cmake -S "$src" -B "$tmp/build$n" -DCMAKE_BUILD_TYPE=Release -DTURNCOAT_TESTS=OFF -DTURNCOAT_BENCH=OFF \
      >"$tmp/configure$n.log" 2>&1 || { cat "$tmp/configure$n.log"; fail "configure $n failed"; }
    (cd "$tmp/build$n" && CMAKE_BUILD_PARALLEL_LEVEL=$jobs cpack -G DEB -B "$tmp/deb$n" >"$tmp/cpack$n.log" 2>&1) ||
      { cat "$tmp/cpack$n.log"; fail "cpack $n failed"; }
  done
  a=$(ls "$tmp"/deb1/turncoat_*.deb) b=$(ls "$tmp"/deb2/turncoat_*.deb)
  if ! cmp "$a" "$b"; then
    (cd "$tmp" && mkdir x1 x2 && dpkg-deb -R "$a" x1 && dpkg-deb -R "$b" x2 && diff -r x1 x2) || true
    fail "two package builds differ"
  fi
  echo "two package builds: $(sha256sum <"$a" | cut -c1-16), the same bytes"
  ;;
*) fail "unknown check $what" ;;
esac
echo "check_install $what: ok"
