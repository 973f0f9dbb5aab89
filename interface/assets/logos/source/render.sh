#!/usr/bin/env bash
# Renders the logo and mark artwork to the PNG files the components embed.
# Needs Debian's chromium; run from anywhere.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
shot() { # page width height output
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
    --default-background-color=00000000 --force-device-scale-factor=1 \
    --window-size="$2,$3" --screenshot="$4" "file://$here/$1" 2>/dev/null
}
shot app-mark.html 72 72 "$here/../app-mark.png"
shot app-logo.html 400 92 "$here/../app-logo.png"
