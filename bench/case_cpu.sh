#!/usr/bin/env bash
# CPU time per oblique case: gensolve.agn solves 10,000 cases of a headless
# key script (cases 01, 07 and 14 in turn: three sides, two sides and the
# included angle, two sides and a non-included angle), and the user + system
# time of the whole run is divided by the number of cases.
#
#   case_cpu.sh BIN_DIR [BASELINE_BIN_DIR]
set -euo pipefail
cases=10000
script=$(mktemp)
trap 'rm -f "$script" "$script.time"' EXIT
awk -v n="$cases" 'BEGIN {
  split("019{Enter}12{Enter}10{Enter}|075{Enter}7{Enter}49{Enter}|1410{Enter}8{Enter}35{Enter}", c, "|")
  for (i = 0; i < n; i++) printf "%sY{Enter}", c[i % 3 + 1]
}' >"$script"
per_case() { # BIN_DIR: microseconds of CPU per case
  local t
  /usr/bin/time -o "$script.time" -f '%U %S' env ANGULON_DISPLAY=headless "$1/gensolve.agn" \
    <"$script" >/dev/null 2>&1 || true
  t=$(tail -1 "$script.time")
  awk -v t="$t" -v n="$cases" 'BEGIN { split(t, a, " "); printf "%.1f", (a[1] + a[2]) * 1e6 / n }'
}
echo "CPU per case ($1): $(per_case "$1") µs"
if [[ $# -ge 2 ]]; then echo "CPU per case ($2): $(per_case "$2") µs"; fi
