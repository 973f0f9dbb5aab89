#!/usr/bin/env bash
# `make run`: the application as a local build, against the stand-in service on loopback, so it
# shows real content on a machine without the remote service.
#
#   1. prepares the stand-in's text (once; cached under .cache/standin) and starts the stand-in on
#      loopback, on the last run's port where it is free, else on a free one, registrations kept in
#      .cache/standin/registrations.json; waits for its "listening on <address>" line;
#   2. builds, when anything changed, the interface as a local build pointed at that address (VITE_SWK_LOCAL_API_URL and
#      VITE_SWK_DEFAULT_API_MODE=local) and a host of its own in $BUILD_DIR/local that embeds this
#      interface and lets the connectivity check reach the stand-in's IP echo (the ordinary build's
#      HTTP scope allows only the public IP-echo service, over https);
#   3. runs the host with this script's arguments; when the host exits, or this script is stopped,
#      the stand-in is stopped too. The host's exit status is this script's.
#
# Environment:
#   BUILD_DIR          build folder (default build)
#   SWK_HOST_BIN       host executable to run instead of the local build's (nothing is built then)
#   SWK_STANDIN_PORT   the stand-in's port (default: the last run's if free, else a free one)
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

# Starts the stand-in on port $1 and waits for its "listening on" line; answers 1 if it exits first.
start_standin() {
  node standin/server.mjs --host 127.0.0.1 --port "$1" --state "$state" >"$log" 2>&1 &
  standin_pid=$!
  url=
  for _ in $(seq 1 300); do # up to 30 s
    url=$(sed -n 's|^listening on \(http://[^ ]*\)$|\1|p' "$log" | head -n 1)
    [ -n "$url" ] && return 0
    kill -0 "$standin_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  say "the stand-in service did not report its address (see $log)"
  exit 1
}

# The stand-in's address is built into the interface, so it keeps the port of the last run where it
# can: with the same address nothing needs building again. A port given by SWK_STANDIN_PORT must work.
port_file=$cache/port
if [ -n "${SWK_STANDIN_PORT:-}" ]; then
  start_standin "$SWK_STANDIN_PORT" || failed=1
else
  last_port=$(cat "$port_file" 2>/dev/null || true)
  case $last_port in ''|*[!0-9]*) last_port=0 ;; esac
  start_standin "$last_port" || { [ "$last_port" != 0 ] && start_standin 0; } || failed=1
fi
if [ -n "${failed:-}" ]; then
  say "the stand-in service did not start:"
  cat "$log" >&2
  exit 1
fi
echo "${url##*:}" >"$port_file"
say "stand-in service at $url (log: $log)"

# The interface is built again only when its address, its folder or any of its sources changed
# since the last local build, or another build wrote the folder since.
stamp=$cache/local-build
inputs=(interface package.json package-lock.json "$out_dir/index.html")
[ -e .env ] && inputs+=(.env)
if [ "$(cat "$stamp" 2>/dev/null)" != "$url $out_dir" ] || [ ! -e "$out_dir/index.html" ] ||
  [ -n "$(find "${inputs[@]}" -newer "$stamp" -print -quit)" ]; then
  VITE_SWK_LOCAL_API_URL=$url VITE_SWK_DEFAULT_API_MODE=local \
    npm run --silent build -- --outDir "$out_dir" --emptyOutDir --logLevel warn
  echo "$url $out_dir" >"$stamp"
else
  say "the local interface in $out_dir is up to date"
fi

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
