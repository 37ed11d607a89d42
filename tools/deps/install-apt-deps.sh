#!/bin/sh
# Debian 12 (bookworm) packages for building, running and testing. Run as root (or through sudo).
set -eu
BUILD="g++ cmake make pkg-config patch xz-utils ca-certificates clang libclang-rt-14-dev"
SDL3_BUILD="libx11-dev libxext-dev libxcursor-dev libxfixes-dev libxi-dev libxrandr-dev libxss-dev
  libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev libegl-dev libgl-dev libgles-dev
  libdrm-dev libgbm-dev libvulkan-dev
  libasound2-dev libpulse-dev libpipewire-0.3-dev libjack-jackd2-dev libdbus-1-dev libudev-dev"
LIBS="libportmidi-dev liboscpack-dev libpugixml-dev libtinyobjloader-dev libfreetype-dev
  libharfbuzz-dev libglu1-mesa-dev libpolyclipping-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-jetbrains-mono"
TEST="xvfb xauth libgl1-mesa-dri fonts-dejavu-core sox lame"
ALL="$BUILD $SDL3_BUILD $LIBS $TEST"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
# A second run is a no-op when everything is there already.
missing=""
for p in $ALL; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -z "$missing" ]; then echo "[apt] up to date"; exit 0; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
