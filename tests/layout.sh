#!/bin/sh
# SPDX-License-Identifier: MIT
# The include rules that keep the libraries a ladder (see CMakeLists.txt).
# One rule per call, run from the source tree:
#
#   sdl       SDL only in the SDL host: no game, kit, generator or fuzz file
#             outside host/sdl/ includes it
#   frame     nothing below the program frame includes frame/ (the frame
#             hands its shut-down down through host/shutdown.h)
#   host      the host includes nothing of the game (the two programs in
#             host/headless_main/ and host/sdl/main/ are above the game)
#   kit       the graphics kit knows the host by its interface only, and no
#             game folder includes a host implementation
#   png       write_png has its own header, not the headless host's
#   input     what counts as a frame and the press read once after its
#             release are the input core's alone (host/input_core.h): no
#             host keeps flags or a latch of its own
#   remote    the game's network messages (remote/) sit above the rules:
#             nothing of the host, the kits, the match engine, the computer
#             player or the rosters includes them
#   roster    nothing below the roster files includes roster/: the common
#             code, the match state, the graphics kit and the sound kit (the
#             board screen gets the faces' place handed down, setfaces)
#   ladder    every header belongs to one library, and a file of the game,
#             of a host or of one of the three programs (the headless
#             runner, the desktop game, the browser's) includes headers of
#             its own library and of the libraries it links only (the table
#             below, as CMakeLists.txt and cmake/ladder.cmake link them)
#   web       the browser build takes the game's libraries from
#             cmake/ladder.cmake and compiles only its own host and program
#
# Prints every offending line and fails when there is one.
set -u
rule=$1
game="common screen sound match ai roster setup tournament"
quoted='#[[:space:]]*include[[:space:]]*"'

offending() {  # pattern, files or folders...: the lines that match
  pattern=$1; shift
  grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$@" 2>/dev/null
}

fail_if_any() {  # what was broken, then the offending lines on stdin
  lines=$(cat)
  [ -z "$lines" ] && return 0
  echo "$1:"
  echo "$lines"
  return 1
}

case $rule in
sdl)
  offending '#[[:space:]]*include[[:space:]]*[<"](SDL2?/)?SDL' $game frame data fuzz host/*.h host/*.cpp host/web |
    fail_if_any "SDL is included outside host/sdl/"
  ;;
frame)
  offending "${quoted}frame/" $game host/*.h host/*.cpp host/sdl/*.h host/sdl/*.cpp |
    fail_if_any "frame/ is included from below the frame"
  ;;
host)
  offending "${quoted}" host/*.h host/*.cpp host/sdl/*.h host/sdl/*.cpp host/web/*.h host/web/*.cpp host/net |
    grep -v '^host/web/web_main\.cpp:' | grep -vE "${quoted}host/" |
    fail_if_any "the host includes game code"
  ;;
kit)
  { offending "${quoted}host/" screen | grep -vE "${quoted}host/host\.h\""
    offending "${quoted}host/(headless|script|sdl/)" $game frame; } |
    fail_if_any "a host implementation is included by the kit or the game"
  ;;
png)
  { grep -n 'write_png' host/headless.h
    grep -q 'bool write_png' host/png.h || echo "host/png.h: no write_png"; } |
    fail_if_any "write_png is not in host/png.h alone"
  ;;
input)
  offending '(presented|read)_since|latched' host --exclude='input_core.*' |
    fail_if_any "a host keeps its own frame flags or button latch"
  ;;
remote)
  offending "${quoted}remote/" host common screen sound match ai roster |
    fail_if_any "remote/ is included from below it"
  ;;
roster)
  offending "${quoted}roster/" common screen sound match/state.h match/state.cpp |
    fail_if_any "roster/ is included from below the roster files"
  ;;
ladder)
  # The library of a file (header or source) by its path, and what each
  # library may include: its own headers and those of what it links.
  offending "${quoted}" $game frame host/*.h host/*.cpp host/sdl host/web host/headless_main host/net remote netplay |
    awk -F: '
      function lib(f) {
        if (f ~ /^host\/(headless_main|sdl\/main)\// || f == "host/web/web_main.cpp") return "program"
        if (f ~ /^host\/sdl\//) return "sdl"
        if (f ~ /^host\/net\/nats\//) return "net"
        if (f ~ /^host\/net\//) return "transport"
        if (f ~ /^remote\//) return "remote"
        if (f ~ /^netplay\//) return "netplay"
        if (f ~ /^host\/web\//) return "web"
        if (f ~ /^host\/[^\/]*$/) return "host"
        if (f ~ /^common\//) return "common"
        if (f ~ /^match\/(state|seats)\.(h|cpp)$/) return "state"
        if (f ~ /^match\/rules\.(h|cpp)$/) return "rules"
        if (f ~ /^match\/(match\.h|loop\.cpp|result\.cpp)$/) return "match"
        if (f ~ /^screen\//) return "screen"
        if (f ~ /^sound\//) return "sound"
        if (f ~ /^roster\/files\.(h|cpp)$/) return "records"
        if (f ~ /^roster\/(roster\.h|chooser\.h|[a-z]*\.cpp)$/) return "roster"
        if (f ~ /^frame\/startup\.(h|cpp)$/) return "startup"
        if (f ~ /^frame\/(frame\.h|main\.cpp|menu\.cpp)$/) return "frame"
        if (f ~ /^ai\//) return "ai"
        if (f ~ /^setup\//) return "setup"
        if (f ~ /^tournament\//) return "tournament"
        return ""
      }
      BEGIN {
        may["host"] = ""
        may["sdl"] = "host"
        may["web"] = "host sdl"
        may["common"] = "host"
        may["state"] = "common host"
        may["screen"] = "state common host"
        may["sound"] = "screen state common host"
        may["records"] = "state common host"
        may["startup"] = "records sound screen state common host"
        may["rules"] = "sound screen state common host"
        may["ai"] = "rules sound screen state common host"
        may["roster"] = "records sound screen state common host"
        may["match"] = "ai roster rules records sound screen state common host"
        may["setup"] = "roster records sound screen state common host"
        may["tournament"] = "match ai roster rules records sound screen state common host"
        may["frame"] = "setup tournament match ai roster rules records startup sound screen state common host"
        may["transport"] = "host"
        may["net"] = "transport host"
        may["remote"] = "rules transport sound screen state common host"
        may["netplay"] = may["frame"] " frame remote transport"
        may["program"] = may["frame"] " frame sdl web net transport remote netplay"
      }
      {
        file = $1
        inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
        from = lib(file); to = lib(inc)
        if (to == "") { print $0 "  (" inc " belongs to no library)"; next }
        if (from == "" || from == to) next
        if ((" " may[from] " ") !~ (" " to " ")) print $0 "  (" from " may not include " to ")"
      }' |
    fail_if_any "a file includes a header of a library it does not link"
  ;;
web)
  { grep -q 'include(${TC_ROOT}/cmake/ladder.cmake)' host/web/CMakeLists.txt ||
      echo "host/web/CMakeLists.txt: does not take the libraries of cmake/ladder.cmake"
    grep -nE 'GLOB_RECURSE|\$\{TC_ROOT\}/\*' host/web/CMakeLists.txt
    grep -n 'add_executable' host/web/CMakeLists.txt | grep -vE 'add_executable\(turncoat( \$\{CMAKE_CURRENT_SOURCE_DIR\}/[a-z_]+\.cpp)+\)$'; } |
    fail_if_any "the browser build compiles the game other than through its libraries"
  ;;
*)
  echo "layout.sh: unknown rule '$rule'" >&2
  exit 2
  ;;
esac
