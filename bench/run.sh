#!/usr/bin/env bash
# Runs every benchmark in turn and prints its figures. Each one can also be run on its own;
# see the first lines of each file. The modules the benchmarks share (kit, shipped, memory, floor,
# peers) are not benchmarks; a benchmark with a shell wrapper runs once, through the wrapper.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
for bench in bench/*.sh bench/*.mjs; do
  case "$bench" in
    bench/run.sh | bench/kit.mjs | bench/shipped.mjs | bench/memory.mjs | bench/floor.mjs | bench/peers.mjs) continue ;;
    *.mjs) [ -f "${bench%.mjs}.sh" ] && continue ;;
  esac
  echo "== $bench"
  case "$bench" in
    *.sh) bash "$bench" || status=1 ;;
    *.mjs) node "$bench" || status=1 ;;
  esac
  echo
done
exit $status
