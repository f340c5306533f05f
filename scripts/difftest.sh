#!/usr/bin/env bash
# Random differential testing for as long as it is given: generated programs are built by
# avr-gcc (the oracle, run in simavr) and by dedavic at every optimisation level (run in our
# simulator, every tenth also in gpsim), and every result is compared. One failing program per
# distinct kind of failure is then reduced with creduce.
#   usage: scripts/difftest.sh [SECONDS] [FIRST-SEED] [DEVICE]
#          (default 600 s, seed from the clock, P16F877A; a PIC18 device's builds run in gpsim)
# Prints the programs tried, the failures and the reduced cases; ends with "N passed, N failed,
# N skipped" (skipped: a build the chip cannot hold, a routine longer than a page).
# Output: build/difftest/<time>/ (seed*.c failing programs, seed*.txt what differed,
# reduced/*.c the reduced programs, each ending with the oracle's bytes as // expect lines).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
first=${2:-$(( $(date +%s) % 1000000000 ))}
device=${3:-P16F877A}
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/rel --target difftest >/dev/null
tool=$PWD/build/rel/bin/difftest
out=$PWD/build/difftest/$(date +%Y%m%d-%H%M%S)
mkdir -p "$out/reduced"

# Most of the time runs programs; the rest reduces what they found.
run_seconds=$(( seconds * 3 / 4 ))
reduce_until=$(( $(date +%s) + seconds ))
"$tool" run --device "$device" --seconds "$run_seconds" --first "$first" --out "$out" | tee "$out/run.log" | grep -v '^[0-9]* passed' || true
summary=$(grep '^[0-9]* passed, [0-9]* failed' "$out/run.log")

declare -A seen
for report in "$out"/seed*.txt; do
  [ -e "$report" ] || break
  signature=$(head -1 "$report")
  [ -z "${seen[$signature]:-}" ] || continue
  seen[$signature]=1
  left=$(( reduce_until - $(date +%s) ))
  if (( left < 30 )); then echo "no time left to reduce: $report"; continue; fi
  name=$(basename "$report" .txt)
  work=$(mktemp -d)
  # The prelude carries the oracle's report channel, so only the rest is reduced.
  sed '1,/^#endif$/d' "$out/$name.c" > "$work/prog.c"
  cat > "$work/interesting.sh" <<SCRIPT
#!/bin/sh
exec "$tool" check prog.c --device $device --expect '$signature' >/dev/null 2>&1
SCRIPT
  chmod +x "$work/interesting.sh"
  echo "reducing $name ($signature), up to ${left}s"
  ( cd "$work" && timeout "$left" creduce --n 1 --timeout 60 ./interesting.sh prog.c >/dev/null 2>&1 ) || true
  cp "$work/prog.c" "$out/reduced/$name.c"
  "$tool" expect "$out/reduced/$name.c" --device "$device" >/dev/null || true
  echo "reduced case: $out/reduced/$name.c ($(wc -l < "$out/reduced/$name.c") lines)"
  rm -rf "$work"
done
echo "$summary"
