#!/usr/bin/env bash
# Builds and runs the offline Bible install benchmark: install time of a whole-Bible archive and
# the time of one chapter query through the host's SQL operations.
#   bash bench/install.sh [installs] [queries]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}/native"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S native -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target swk_install_bench >/dev/null
"$build/swk_install_bench" "$@"
