#!/usr/bin/env bash
# Installs every Debian package the build and the tests need; skips what is present.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6svg6
  libpugixml-dev libgtest-dev libgmock-dev libbenchmark-dev poppler-utils unrtf xvfb xauth
  xdotool imagemagick fonts-dejavu-core fonts-dejavu-extra fonts-liberation
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libtcd-dev xtide-data libreoffice-writer-nogui libreoffice-calc-nogui
  lintian appstream libxml2-utils man-db dpkg-dev file fakeroot python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
