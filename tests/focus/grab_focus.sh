#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts Xvfb on a display number it picks itself (never a fixed one) and
# openbox on it, runs the grab probe there, and ends both again. Skips
# (status 77) when Xvfb, openbox or xdotool is missing. Every wait is bounded.
probe=$1
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: the test on a real X display is skipped"; exit 77; }
done
tmp=$(mktemp -d)
xvfb=; wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
n=0
while [ ! -s "$tmp/display" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log"; echo "Xvfb did not start"; exit 1; }
DISPLAY=:$(cat "$tmp/display")
export DISPLAY
openbox >"$tmp/wm.log" 2>&1 &
wm=$!
# Up once it answers for the desktops it manages (xdotool asks the window
# manager; without one the question fails).
n=0
while ! xdotool get_num_desktops >/dev/null 2>&1 && [ $n -lt 100 ]; do
  sleep 0.1; n=$((n + 1))
done
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 30 "$probe"
