#!/usr/bin/env bash
# `make run`: the application as a local build, against the stand-in service on loopback, so it
# shows real content on a machine without the remote service.
#
#   1. prepares the stand-in's text (once; cached under .cache/standin) and starts the stand-in on a
#      free loopback port, registrations kept in .cache/standin/registrations.json; waits for its
#      "listening on <address>" line;
#   2. builds the interface as a local build pointed at that address (VITE_SWK_LOCAL_API_URL and
#      VITE_SWK_DEFAULT_API_MODE=local) and a host of its own in $BUILD_DIR/local that embeds this
#      interface and lets the connectivity check reach the stand-in's IP echo (the ordinary build's
#      HTTP scope allows only the public IP-echo service, over https);
#   3. runs the host with this script's arguments; when the host exits, or this script is stopped,
#      the stand-in is stopped too. The host's exit status is this script's.
#
# Environment:
#   BUILD_DIR          build folder (default build)
#   SWK_HOST_BIN       host executable to run instead of the local build's (nothing is built then)
#   SWK_STANDIN_PORT   the stand-in's port (default 0: a free one)
#   SWK_INTERFACE_OUT  where the interface is built (default dist, the folder the host embeds)
#
# The stand-in's output goes to .cache/standin/standin.log. `dist/` is left as a local build;
# `make build` makes an ordinary one again.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
host_bin=${SWK_HOST_BIN:-$build_dir/local/scrollwick}
out_dir=${SWK_INTERFACE_OUT:-dist}
case $out_dir in /*) ;; *) out_dir=$PWD/$out_dir ;; esac
cache=.cache/standin
state=$cache/registrations.json
log=$cache/standin.log

say() { echo "run: $*" >&2; }

mkdir -p "$cache"
node standin/prepare.mjs >/dev/null

standin_pid=
stop_standin() {
  if [ -n "$standin_pid" ] && kill -0 "$standin_pid" 2>/dev/null; then
    kill -TERM "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
}
trap stop_standin EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

node standin/server.mjs --host 127.0.0.1 --port "${SWK_STANDIN_PORT:-0}" --state "$state" >"$log" 2>&1 &
standin_pid=$!

url=
for _ in $(seq 1 300); do # up to 30 s
  url=$(sed -n 's|^listening on \(http://[^ ]*\)$|\1|p' "$log" | head -n 1)
  [ -n "$url" ] && break
  if ! kill -0 "$standin_pid" 2>/dev/null; then
    say "the stand-in service did not start:"
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$url" ]; then
  say "the stand-in service did not report its address (see $log)"
  exit 1
fi
say "stand-in service at $url (log: $log)"

VITE_SWK_LOCAL_API_URL=$url VITE_SWK_DEFAULT_API_MODE=local \
  npm run --silent build -- --outDir "$out_dir" --emptyOutDir --logLevel warn

if [ -z "${SWK_HOST_BIN:-}" ]; then
  cmake -S native -B "$build_dir/local" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSWK_FRONTEND_DIR="$out_dir" -DSWK_IPECHO_URL="$url/ip*" >/dev/null
  cmake --build "$build_dir/local" -j "$(nproc)" --target scrollwick
fi

if [ ! -x "$host_bin" ]; then
  say "no host executable at $host_bin"
  exit 1
fi

status=0
"$host_bin" "$@" || status=$?
exit "$status"
