#!/usr/bin/env bash
# Runs every benchmark under bench/ (each prints its own figures).
set -euo pipefail
cd "$(dirname "$0")/.."
for bench in bench/*.sh; do
  [ "$bench" = bench/run.sh ] && continue
  echo "== $bench"
  bash "$bench"
done
