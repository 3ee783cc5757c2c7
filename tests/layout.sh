#!/bin/sh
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
  offending '#[[:space:]]*include[[:space:]]*[<"](SDL2?/)?SDL' $game frame data fuzz host/*.h host/*.cpp |
    fail_if_any "SDL is included outside host/sdl/"
  ;;
frame)
  offending "${quoted}frame/" $game host/*.h host/*.cpp host/sdl/*.h host/sdl/*.cpp |
    fail_if_any "frame/ is included from below the frame"
  ;;
host)
  offending "${quoted}" host/*.h host/*.cpp host/sdl/*.h host/sdl/*.cpp host/net | grep -vE "${quoted}host/" |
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
*)
  echo "layout.sh: unknown rule '$rule'" >&2
  exit 2
  ;;
esac
