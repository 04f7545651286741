#!/usr/bin/env bash
# The Windows build's window under wine, in an X server of its own (Xvfb),
# keys typed with xdotool. The first program keeps the one window of the
# whole run (the display host): the keys from the welcome screen to a
# right-triangle case are typed at once, without waiting for any program,
# and reach the case across two hand-overs, whose PrintScreen picture must
# be the headless back end's picture of the same keys (the date and time,
# from the real clock in the window, painted out in both); then back to the
# main menu and Esc, status 0, the run recorded (ANGULON_RECORD) as the
# key script that replays it headless. Throughout, the run has one window, the
# first, of the first process. Closing the window (Alt+F4) ends the run as
# on Linux: with 0 at a menu, with the report's 130 or 1 while a break
# report or an error report is on screen.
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

# The process of the window $1 (wine names it in _NET_WM_PID).
window_process() {
  xprop -id "$1" _NET_WM_PID 2>/dev/null | sed -n 's/.* = //p'
}

# The package's window once one is visible; waits up to $1 seconds.
first_window() {
  local w tries
  for ((tries = 0; tries < $1 * 10; ++tries)); do
    w=$(xdotool search --onlyvisible --name '^ANGULON' 2>/dev/null | head -n 1)
    if [[ -n $w ]]; then
      echo "$w"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Fails unless the run's only window of the package, shown or not, is $1 of
# the process $2.
one_window() {
  local windows
  windows=$(xdotool search --name '^ANGULON' 2>/dev/null | sort -u | tr '\n' ' ')
  [[ $windows == "$1 " ]] || fail "the run has the windows ${windows:-none}, not $1 alone ($3)"
  [[ $(window_process "$1") == "$2" ]] || fail "the window is no longer the first process's ($3)"
}

# The headless picture of the key script $2, in $1 (PNG); $3 names another
# program folder.
headless_picture() {
  printf '%s{Shot %s}' "$2" "$1" |
    ANGULON_DISPLAY=headless "$here/wine_run.sh" "${3:-$bin}/angulon.exe" >/dev/null 2>&1
  [[ -f $1 ]] || fail "the headless run of $2 gave no picture"
}

# The picture's colours with the date and time painted out.
plain_picture() {
  convert "$1" -fill black -draw "rectangle 72,56 151,69" -draw "rectangle 512,56 575,69" \
    -strip "rgb:$1.rgb" || fail "cannot read $1"
}

# Presses PrintScreen in the window of the run started in $1 until its
# picture is the headless picture $2 (up to $3 tries, a second apart), the
# run's one window $4 of the process $5 checked each time: fails with $6
# when it never is. The keys before are in the host's care meanwhile, so
# the picture shows once the programs have taken them.
shows_picture() {
  local tries shot seen=0
  plain_picture "$2"
  for ((tries = 0; tries < $3; ++tries)); do
    sleep 1
    one_window "$4" "$5" "$6"
    xdotool key Print
    for ((seen = 0; seen < 50; ++seen)); do
      shot=$(find "$1" -maxdepth 1 -name 'angulon-*.png' | head -n 1)
      [[ -n $shot ]] && break
      sleep 0.1
    done
    [[ -n $shot ]] || fail "PrintScreen wrote no picture ($6)"
    # (A picture still being written is taken at the next try.)
    sleep 0.2
    if plain_picture "$shot" 2>/dev/null && cmp -s "$shot.rgb" "$2.rgb"; then
      rm -f "$shot" "$shot.rgb"
      return 0
    fi
    rm -f "$shot" "$shot.rgb"
  done
  fail "the window's PrintScreen picture is never the headless picture of the same keys ($6)"
}

# Starts the run of the folder $2 (default: the build's) in the window,
# in the folder $1, and sets `welcome` and `host` to its window and process.
start_run() {
  mkdir -p "$1"
  (cd "$1" && ANGULON_DISPLAY=window exec "$here/wine_run.sh" "${2:-$bin}/angulon.exe" \
    >"$1.stdout" 2>"$1.stderr") &
  run_pid=$!
  # (A wine prefix's first window, on a busy machine, can take a while.)
  welcome=$(first_window 120) || fail "no welcome window"
  host=$(window_process "$welcome")
  xdotool mousemove --window "$welcome" 200 200
  sleep 0.5
}

# Waits for the run's end and fails unless its status is $1 ($2 says when).
ends_with() {
  local status=0
  wait "$run_pid" || status=$?
  run_pid=""
  ((status == $1)) || fail "$2: the run ended with status $status, not $1: $(cat "$work"/*.stderr)"
}

# The road, every key typed at once from the welcome screen on, recorded.
ANGULON_RECORD=$work/road.keys start_run "$work/road"
one_window "$welcome" "$host" "the welcome screen"
xdotool type x113
xdotool key Return
xdotool type 4
xdotool key Return
headless_picture "$work/case.png" 'x113{Enter}4{Enter}'
shows_picture "$work/road" "$work/case.png" 60 "$welcome" "$host" "the right-triangle case"
xdotool key n Return
sleep 0.5
xdotool key Escape
ends_with 0 "Esc at the main menu"
# The record is the keys' script, with the farewell's pause (what was left
# of its second when it began to wait), which replays headless to the same
# end.
recorded=$(cat "$work/road.keys")
wait_ms=$(grep -o '{Wait [0-9]*}' <<<"$recorded" | tr -dc '0-9')
[[ ${recorded//\{Wait $wait_ms\}/\{Wait MS\}} == $'x113{Enter}\n4{Enter}\nn{Enter}\n{Esc}{Wait MS}' ]] &&
  ((wait_ms >= 900 && wait_ms <= 1000)) || fail "the run was recorded as:"$'\n'"$recorded"
status=0
ANGULON_DISPLAY=headless "$here/wine_run.sh" "$bin/angulon.exe" <"$work/road.keys" >/dev/null 2>&1 || status=$?
((status == 0)) || fail "the record replayed headless ended with status $status, not 0"

# Closing the window at the main menu.
start_run "$work/menu"
xdotool type x
headless_picture "$work/menu.png" 'x'
shows_picture "$work/menu" "$work/menu.png" 30 "$welcome" "$host" "the main menu"
xdotool key alt+F4
ends_with 0 "the window closed at the main menu"

# Closing it on the break report.
start_run "$work/break"
xdotool type x11
xdotool key ctrl+c
headless_picture "$work/break.png" 'x11{Ctrl+Break}'
shows_picture "$work/break" "$work/break.png" 30 "$welcome" "$host" "the break report"
xdotool key alt+F4
ends_with 130 "the window closed on the break report"

# Closing it on the error report of a program file that is missing.
mkdir "$work/no-solver"
cp "$bin"/angulon.exe "$bin"/angulon.agn "$bin"/gensolve.agn "$bin"/*.dll "$work/no-solver/"
start_run "$work/error" "$work/no-solver"
xdotool type x1
headless_picture "$work/error.png" 'x1' "$work/no-solver"
shows_picture "$work/error" "$work/error.png" 30 "$welcome" "$host" "the error report"
xdotool key alt+F4
ends_with 1 "the window closed on the error report"

echo "windows window test: one window for the whole run; keys typed at once reach the case" \
  "across two hand-overs, whose PrintScreen gives the headless picture; status 0 after Esc" \
  "and 0, 130 and 1 after closing the window at a menu, a break report and an error report"
