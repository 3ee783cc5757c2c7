#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/serve starts a server on free ports of 127.0.0.1, prints addresses a
# client reaches, and stops it again on SIGTERM.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
tools/serve --store "$dir/store" >"$dir/out" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  grep -q "Ctrl-C" "$dir/out" && break
  sleep 0.05
done
cat "$dir/out"
url=$(grep -o 'nats://127\.0\.0\.1:[0-9]*' "$dir/out" | head -n 1)
ws=$(grep -o 'ws://127\.0\.0\.1:[0-9]*' "$dir/out" | head -n 1)
fail=0
[ -n "$url" ] && [ -n "$ws" ] || { echo "no addresses printed"; fail=1; }
for addr in "$url" "$ws"; do
  p=${addr##*:}
  (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "nothing listens at $addr"; fail=1; }
done
server=$(pgrep -P "$pid" nats-server || true)
kill "$pid"
wait "$pid" 2>/dev/null
if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then echo "the server outlived tools/serve"; fail=1; fi
exit $fail
