#!/usr/bin/env bash
# Builds DedavI (release) and builds the bundled example project with the command-line driver.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEDAVI_TESTS=OFF >/dev/null
cmake --build build/release
echo
echo "== dedavic build examples/blink/Blink.raz"
echo "   (one line per message: kind, line/column, number, text, unit)"
status=0
build/release/bin/dedavic build examples/blink/Blink.raz || status=$?
case "$status" in
  0) echo "== the example built" ;;
  1) echo "== the example did not build; the messages above say why" ;;
  *) echo "== dedavic ended with status $status"; exit "$status" ;;
esac
