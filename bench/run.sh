#!/usr/bin/env bash
# Runs every benchmark in turn and prints its figures. Each one can also be run on its own;
# see the first lines of each file.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
for bench in bench/*.sh bench/*.mjs; do
  [ "$bench" = bench/run.sh ] && continue
  echo "== $bench"
  case "$bench" in
    *.sh) bash "$bench" || status=1 ;;
    *.mjs) node "$bench" || status=1 ;;
  esac
  echo
done
exit $status
