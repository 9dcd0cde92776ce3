#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need. Safe to run again;
# returns at once when all of them are installed already.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-calib3d-dev
  libnewmat10-dev libglfw3-dev libgl1-mesa-dri libglu1-mesa-dev libgl-dev
  xvfb xauth x11-utils libassimp-dev libfreeimage-dev libstb-dev fonts-dejavu-core
  libpugixml-dev libgtk-3-dev ffmpeg googletest libgtest-dev libbenchmark-dev
  libembree-dev libxml2-utils libdlib-dev libdlib-data locales libxtst-dev libx11-dev
)
# One query for all packages; a package dpkg does not know is missing too.
installed=$(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${PACKAGES[@]}" 2>/dev/null | grep -c '^installed ' || true)
if [ "$installed" -ge "${#PACKAGES[@]}" ]; then exit 0; fi
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}"
