#!/usr/bin/env bash
# Host start-up benchmark (see host-startup.mjs); needs a build (make build).
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/host-startup.mjs
