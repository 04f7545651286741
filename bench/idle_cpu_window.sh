#!/usr/bin/env bash
# Measures the processor time the main menu takes while it waits for a key in
# the window back end: starts a virtual X display (Xvfb), starts angulon.agn
# on it, and after the menu is up reads the process's CPU time over an
# interval. Prints the result as a percentage of one core.
#
# Usage: bench/idle_cpu_window.sh [BIN_DIR] [SECONDS]
#   BIN_DIR  the folder of the built programs (default build/release/bin)
#   SECONDS  the length of the measurement (default 10)
# Needs Xvfb and xwininfo (Debian: xvfb, x11-utils).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin_dir=${1:-$root/build/release/bin}
seconds=${2:-10}
program=$bin_dir/angulon.agn

for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "idle_cpu_window: $tool is missing" >&2; exit 2; }
done
[[ -x $program ]] || { echo "idle_cpu_window: no program $program (build it first)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || { echo "idle_cpu_window: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

ANGULON_DISPLAY=window "$program" >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
for _ in $(seq 100); do
  xwininfo -name ANGULON >/dev/null 2>&1 && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$app_pid" 2>/dev/null || ! xwininfo -name ANGULON >/dev/null 2>&1; then
  echo "idle_cpu_window: the main menu did not come up" >&2
  cat "$work/app.err" >&2
  exit 1
fi
sleep 1  # let it draw the menu and settle in its wait

# utime and stime (fields 14 and 15 of /proc/PID/stat) count the ticks of all
# the process's threads.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
ticks_per_second=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" 'BEGIN {
  printf "idle CPU of angulon.agn at the main menu (window back end, Xvfb): %.2f %% of one core over %d s (%d ticks of 1/%d s)\n", 100 * t / hz / s, s, t, hz
}'
