#!/usr/bin/env bash
# Builds DedavI (release), builds the bundled example project with the command-line driver and
# runs it in the simulator; with a display, then opens the IDE on the example.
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
  0) echo "== the example built: examples/blink/Blink.hex (listing Blink.lst, assembly Blink.asm)" ;;
  1) echo "== the example did not build; the messages above say why"; exit 0 ;;
  *) echo "== dedavic ended with status $status"; exit "$status" ;;
esac
echo
echo "== dedavic sim: three passes of the main loop to the wait() call, one step over it, one step"
echo "   (one line per action: action, how it stopped, FILE:LINE, PC; then the variables)"
build/release/bin/dedavic sim examples/blink/Blink.raz --break Blink.c:79 \
  --run --run --run --step-over --step --print blinks step overflows

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "== opening the IDE on the example: build/release/bin/dedavi examples/blink/Blink.raz"
  build/release/bin/dedavi examples/blink/Blink.raz &
else
  echo
  echo "== no display: the IDE's view of the example is written to build/release/dedavi-blink.png"
  build/release/bin/dedavi --screenshot build/release/dedavi-blink.png examples/blink/Blink.raz >/dev/null || true
fi
