#!/usr/bin/env bash
# The Windows build's window under wine, in an X server of its own (Xvfb),
# keys typed with xdotool: through the hand-overs from the welcome screen to
# a right-triangle case, whose PrintScreen picture must be the headless back
# end's picture of the same keys (the date and time, from the real clock in
# the window, painted out in both), then back to the main menu and Esc,
# which ends the run with status 0. On Windows each program opens a window
# of its own at the place of the one before (there is no display host), so
# each key waits for the next program's window.
#   window.sh WINDOWS_BIN_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or ImageMagick).
set -uo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in Xvfb xdotool xprop convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows window test: skipped: $tool is missing (scripts/setup --tests installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
# A wine prefix of its own: wine's desktop, and with it every window of the
# prefix's server, belongs to the X display the server first met; this
# test's server meets this test's X server only, and is ended with it.
cache=${ANGULON_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/angulon-windows}
export ANGULON_WINE_PREFIX=$cache/wine-window
"$here/wine_run.sh" --stop
xvfb_pid="" run_pid=""
cleanup() {
  [[ -n $run_pid ]] && kill "$run_pid" 2>/dev/null
  "$here/wine_run.sh" --stop
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "windows window test: FAILED: $*" >&2
  exit 1
}

for ((n = 200 + $$ % 200; ; ++n)); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
  Xvfb ":$n" -screen 0 1400x1050x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for ((tries = 0; tries < 100; ++tries)); do
    DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break 2
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  ((n < 600)) || fail "no X server could be started"
done
export DISPLAY=":$n"

# The process of the window $1 (wine names it in _NET_WM_PID): a window of
# the next program may have the number of the one before, as the X server
# hands a new client the numbers of the one that has gone.
window_process() {
  xprop -id "$1" _NET_WM_PID 2>/dev/null | sed -n 's/.* = //p'
}

# The visible window of the package of another process than window $1's
# (none: any); waits up to $2 seconds (20 unless given).
next_window() {
  local w tries before=""
  [[ $1 != none ]] && before=$(window_process "$1")
  for ((tries = 0; tries < ${2:-20} * 10; ++tries)); do
    for w in $(xdotool search --onlyvisible --name '^ANGULON' 2>/dev/null); do
      if [[ $(window_process "$w") != "$before" ]]; then
        echo "$w"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Presses the key in window $1 and waits for the next program's window: a
# key pressed before a new window is ready for keys is lost, so it is
# pressed again (at most twice more) while no next window has come.
press_for_next() {
  local attempt w
  for attempt in 1 2 3; do
    sleep 0.5
    xdotool key "$2"
    if w=$(next_window "$1" 15); then
      echo "$w"
      return 0
    fi
  done
  return 1
}

mkdir "$work/window"
(cd "$work/window" && ANGULON_DISPLAY=window exec "$here/wine_run.sh" "$bin/angulon.exe" \
  >"$work/stdout" 2>"$work/stderr") &
run_pid=$!
# (A wine prefix's first window, on a busy machine, can take a while.)
welcome=$(next_window none 120) || fail "no welcome window"
xdotool mousemove --window "$welcome" 200 200
menu=$(press_for_next "$welcome" x) || fail "no main menu window after x"
solver=$(press_for_next "$menu" 1) || fail "no solver window after 1"
sleep 0.5
xdotool type 13
xdotool key Return
xdotool type 4
xdotool key Return
sleep 0.5
xdotool key Print
for ((tries = 0; tries < 100; ++tries)); do
  shot=$(find "$work/window" -name 'angulon-*.png' | head -n 1)
  [[ -n $shot ]] && break
  sleep 0.1
done
[[ -n $shot ]] || fail "PrintScreen wrote no picture"
printf 'x113{Enter}4{Enter}{Shot %s}' "$work/headless.png" |
  ANGULON_DISPLAY=headless "$here/wine_run.sh" "$bin/angulon.exe" >/dev/null 2>&1
[[ -f $work/headless.png ]] || fail "the headless run gave no picture"
for picture in "$shot" "$work/headless.png"; do
  convert "$picture" -fill black -draw "rectangle 72,56 151,69" -draw "rectangle 512,56 575,69" \
    -strip "rgb:$picture.rgb" || fail "cannot read $picture"
done
cmp -s "$shot.rgb" "$work/headless.png.rgb" ||
  fail "the window's PrintScreen picture is not the headless picture of the same keys"
xdotool key N
press_for_next "$solver" Return >"$work/back" || fail "no main menu window after N"
sleep 0.5
xdotool key Escape
status=0
wait "$run_pid" || status=$?
run_pid=""
((status == 0)) || fail "the run ended with status $status, not 0: $(cat "$work/stderr")"
echo "windows window test: through three hand-overs in windows; PrintScreen gives the headless picture; status 0"
