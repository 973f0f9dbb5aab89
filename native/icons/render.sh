#!/usr/bin/env bash
# Renders the program's icon, the application mark, at the sizes desktops ask for. The files are
# kept in the repository and compiled into the executable; run again when the mark changes.
# Needs Debian's chromium; run from anywhere.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
page="$here/icon.html"
trap 'rm -f "$page"' EXIT
cat >"$page" <<HTML
<!doctype html>
<html><head><style>html,body{margin:0;background:transparent}img{display:block;width:100vw;height:100vh}</style></head>
<body><img src="file://$here/../../interface/assets/logos/source/app-mark.svg"></body></html>
HTML
for size in 16 24 32 48 64 128 256; do
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
    --default-background-color=00000000 --force-device-scale-factor=1 \
    --window-size="$size,$size" --screenshot="$here/${size}x${size}.png" "file://$page" 2>/dev/null
done
