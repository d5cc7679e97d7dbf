#!/usr/bin/env bash
# Installs the Debian packages Mowfield builds and tests with. Does nothing when all are present.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build pkg-config ccache clang-format
  libsdl2-dev libepoxy-dev libbullet-dev libopenal-dev libsndfile1-dev libsqlite3-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev libstb-dev
  libcurl4-openssl-dev libpugixml-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev openssl
  fonts-dejavu-core libgl1-mesa-dri libegl1 libegl-mesa0 xvfb xauth
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "Not root and no sudo. Run as root:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
