#!/usr/bin/env bash
# Builds DedavI with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDEDAVI_SANITIZE=ON >/dev/null
cmake --build build/debug
cd build/debug
ctest --output-on-failure -j "$(nproc)"
