#!/usr/bin/env bash
# Starts the built application on the desktop (make run builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."
exec build/native/scrollwick "$@"
