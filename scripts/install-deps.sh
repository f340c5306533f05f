#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev googletest mcpp gputils gpsim clang libclang-rt-14-dev libbenchmark-dev)
packages+=(libcli11-dev)  # the command line of dedavic
packages+=(libusb-1.0-0-dev)  # the in-circuit debugger's USB link
# gcc-avr, avr-libc and simavr are the differential tester's oracle; creduce shrinks what it finds.
packages+=(gcc-avr avr-libc simavr creduce)
# the desktop program and its tests (offscreen and under Xvfb)
packages+=(qt6-base-dev libqt6opengl6-dev libgl1-mesa-dev libqscintilla2-qt6-dev qt6-charts-dev xvfb xauth)
# the serial terminal, and the pseudo-terminal pairs its tests talk through
packages+=(qt6-serialport-dev socat)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
