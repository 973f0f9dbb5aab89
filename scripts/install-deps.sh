#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the application need.
# Idempotent: a machine that has them all does nothing but a quick check.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libsqlite3-dev libarchive-dev libbrotli-dev nlohmann-json3-dev libsoup-3.0-dev
  libgtest-dev libgmock-dev
  xvfb xauth xdotool x11-utils dbus-x11
  chromium
  sword-text-web sword-text-sparv libsword-utils
  fonts-lato fonts-linuxlibertine
  sqlite3
  diatheke
  espeak-ng lame gstreamer1.0-plugins-good gstreamer1.0-libav
  openbox trayer xclip
  dbus-daemon python3-dbus python3-gi
  ffmpeg
)

missing=()
# Node.js may come from another source with npm inside it; only ask Debian for it when absent.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
