#!/usr/bin/env bash
# The window back end for real: angulon in an X server of its own (Xvfb),
# keys typed with xdotool, and the window's picture, scaled back to the
# screen's 640x350, compared with the headless back end's picture of the same
# keys. It goes the whole way through the hand-overs: welcome screen, main
# menu, right-triangle solver, a case, back to the main menu, farewell. A
# second run types ahead across hand-overs at full speed and checks that the
# one window of the whole run keeps its class, icon, a mark set on it and
# the clipboard of PrintScreen; that run is recorded and replayed headless.
#
# Usage: window.sh BIN_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or no xdotool).
# ANGULON_TEST_DISPLAY sets the first display number tried (default: one
# from the process id, so that runs can go in parallel); ANGULON_TEST_KEEP=1
# keeps the pictures.
set -uo pipefail
export LC_ALL=C

readonly name="window test"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
real_client_start angulon-window "$@"
skip_without Xvfb xdotool
for tool in convert identify import xprop xclip python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$name: FAILED: $tool is missing (scripts/setup --tests installs it)" >&2
    exit 1
  fi
done

xvfb_pid=""
program_pid=""

stop_clients() {
  if [[ -n $program_pid ]] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}

# --- The X server --------------------------------------------------------

# Starts Xvfb on the first free display from the given number. A display is
# ours when its lock file names our server's process. On its 1400x1050
# screen a new window opens at twice the screen's size.
start_xvfb() {
  local first=$1 n tries
  for ((n = first; n < first + 40; ++n)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1400x1050x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for ((tries = 0; tries < 100; ++tries)); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      if [[ $(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock") == "$xvfb_pid" ]] &&
        DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  fail "no X server could be started on displays :$first to :$((first + 39)):
$(cat "$work/xvfb.log")"
}

# --- Pictures ------------------------------------------------------------

# The date and the time (row 5, columns 10-19 and 65-72) come from the real
# clock in the window and from ANGULON_CLOCK headless: they are painted
# black in both pictures before they are compared.
readonly date_time_mask=(-fill black -draw "rectangle 72,56 151,69" -draw "rectangle 512,56 575,69")

# The size of a picture and the bounding box of its non-black pixels, as
# "W H BOX_W BOX_H BOX_X BOX_Y"; a black border is added first so that the
# background is black whatever the corners are (so the box is 1 px off).
lit_box() {
  convert "$1" -format '%w %h ' -write info: -bordercolor black -border 1 -fuzz 20% \
    -format '%@' info: 2>/dev/null | sed -E 's/([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2 \3 \4/'
}

# Where the screen's picture stands in the window, "W H X Y", from the lit
# boxes of the window ($1) and of the reference ($2): the place rules of the
# window and the page, in tests/web/picture_place.py.
readonly picture_place_py=$(cd "$(dirname "${BASH_SOURCE[0]}")/../web" && pwd)/picture_place.py
picture_place() { python3 "$picture_place_py" place "$1" "$2"; }

# Scales the window's picture $1 back to 640x350 into $2, each screen
# pixel's colour taken from the middle of its place in the window, and
# prints the number of pixels in which it differs from the masked reference
# $3, whose lit box is $4. Fails (status 1) when the window cannot be
# showing the reference. In the 4:3 picture the middle of a screen pixel is
# blended with a neighbour by at most about a tenth; the palette's colours
# lie much further apart than that.
scale_back_and_compare() {
  local shot=$1 out=$2 reference=$3 lit=$4 seen place pw ph px py
  seen=$(lit_box "$shot") || return 1
  place=$(picture_place "$seen" "$lit") || return 1
  read -r pw ph px py <<<"$place"
  convert "$shot" -crop "${pw}x${ph}+${px}+${py}" +repage -sample '640x350!' \
    "${date_time_mask[@]}" -write "$out" "$reference" -metric AE -fuzz 12% -compare \
    -format '%[distortion]' info: 2>/dev/null
}

# Where two pictures differ, in text rows and columns.
difference_place() {
  local box
  box=$(convert "$1" "$2" -compose difference -composite -threshold 12% \
    -bordercolor black -border 1 -format '%@' info: 2>/dev/null)
  python3 "$picture_place_py" cells "$box"
}

# The program's window, once it is mapped (by its class: its title shows a
# note for a while after PrintScreen).
find_window() {
  timeout 5 xdotool search --onlyvisible --classname '^angulon$' 2>/dev/null | tail -n 1
}

# Waits until the window shows the reference picture of step $1, within $2
# milliseconds. The window is looked up anew each time: a hand-over opens a
# new one.
wait_for_picture() {
  local step=$1 limit_ms=$2 deadline window count lit last="no window appeared"
  local masked="$work/ref-$step-masked.png"
  if ! convert "$work/ref-$step.png" "${date_time_mask[@]}" "$masked" ||
    ! lit=$(lit_box "$work/ref-$step.png"); then
    fail "the headless picture of '$step' cannot be read"
  fi
  deadline=$(($(now_ms) + limit_ms))
  while (($(now_ms) < deadline)); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      wait "$program_pid"
      fail "the program ended (status $?) before showing '$step';" \
        "standard error: $(cat "$work/stderr")"
    fi
    window=$(find_window)
    # (Bounded: a window that vanishes in a hand-over while it is read.)
    if [[ -n $window ]] &&
      timeout 5 import -window "$window" "$work/shot-$step.png" 2>/dev/null; then
      if count=$(scale_back_and_compare "$work/shot-$step.png" "$work/seen-$step.png" \
        "$masked" "$lit"); then
        [[ $count == 0 ]] && return 0
        last="$count pixels differ in $(difference_place "$work/seen-$step.png" "$masked")"
      else
        last="the picture in the window cannot be matched with the screen's"
      fi
    fi
    sleep 0.05
  done
  fail "the window did not show '$step' within $((limit_ms / 1000)) s: $last" \
    "(seen-$step.png against ref-$step-masked.png)"
}

# Gives the window the keyboard and types xdotool key names into it.
type_keys() {
  local window deadline
  deadline=$(($(now_ms) + 5000))
  while (($(now_ms) < deadline)); do
    window=$(find_window)
    if [[ -n $window ]]; then
      # Without a window manager there is nothing to activate; focus alone
      # serves then.
      timeout 2 xdotool windowactivate --sync "$window" >/dev/null 2>&1
      if timeout 2 xdotool windowfocus --sync "$window" 2>/dev/null; then
        timeout 5 xdotool key --delay "${key_delay_ms:-40}" "$@" || fail "xdotool could not type $*"
        return 0
      fi
    fi
    sleep 0.05
  done
  fail "the window could not be given the keyboard to type $*"
}

# --- The run ---------------------------------------------------------------

# Each step: its name, the keys that lead to it as a key script and as
# xdotool key names, and the time it may take to appear (ms). Steps 1, 2 and
# 5 are hand-overs to the next program.
steps=(welcome menu right case result menu-again farewell)
script_keys=("" "x" "1" "1" "3{Enter}4{Enter}" "N{Enter}" "{Esc}")
typed_keys=("" "x" "1" "1" "3 Return 4 Return" "N Return" "Escape")
# The farewell stays for one second, then the program ends: a farewell
# missed is told by the end of the program.
limits_ms=(15000 10000 10000 10000 10000 10000 5000)

script=""
for i in "${!steps[@]}"; do
  script+="${script_keys[i]}{Shot $work/ref-${steps[i]}.png}"
done
(cd "$work" && printf '%s' "$script" | ANGULON_DISPLAY=headless \
  ANGULON_CLOCK="1994-02-03 09:05:07.49" timeout 20 "$bin/angulon" >headless.out 2>&1)
status=$?
((status == 0)) || fail "the headless run of the key script ended with status $status:" \
  "$(cat "$work/headless.out")"

start_xvfb "${ANGULON_TEST_DISPLAY:-$((200 + $$ % 500))}"

# Starts the package in the window; with an argument, the window is first
# handed a place.
start_program() {
  (
    cd "$work" || exit 1
    unset WAYLAND_DISPLAY ANGULON_WINDOW
    [[ -n ${1:-} ]] && export ANGULON_WINDOW=$1
    export ANGULON_DISPLAY=window SDL_VIDEODRIVER=x11
    # In a sanitizer build the display's own libraries (D-Bus, the GL driver,
    # unloaded before the end) leave allocations that LeakSanitizer reports
    # from frames it cannot name, so it cannot be told to pass over them. The
    # headless and terminal runs look for leaks in the package's own code.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    exec "$bin/angulon" >"$work/stdout" 2>"$work/stderr"
  ) &
  program_pid=$!
}

# After the farewell the program ends by itself, with status 0, and closes
# its window.
wait_for_end() {
  local deadline status
  deadline=$(($(now_ms) + 5000))
  while kill -0 "$program_pid" 2>/dev/null && (($(now_ms) < deadline)); do sleep 0.05; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after the farewell"
  wait "$program_pid"
  status=$?
  program_pid=""
  ((status == 0)) || fail "the program ended with status $status: $(cat "$work/stderr")"
  [[ -s $work/stderr ]] && fail "the program wrote to standard error: $(cat "$work/stderr")"
  [[ -n $(find_window) ]] && fail "a window is still open after the program ended"
}

# The first window is handed a place: in the 4:3 run one far off the X
# screen, where it must not open; in the square run one too large for the
# window library, which is passed over for the default place and size.
if [[ ${ANGULON_ASPECT:-} == square ]]; then
  start_program 0,0,32768,32768,0
else
  start_program -30000,-30000,1280,960,0
fi

for i in "${!steps[@]}"; do
  [[ -n ${typed_keys[i]} ]] && read -ra keys <<<"${typed_keys[i]}" && type_keys "${keys[@]}"
  wait_for_picture "${steps[i]}" "${limits_ms[i]}"
  echo "$name: '${steps[i]}' shown as headless"
  if [[ ${steps[i]} == welcome ]]; then
    # A window of another size and shape: the picture is scaled and placed
    # anew, with black borders, and the next programs' windows open at this
    # size. All of it stays on the X screen, where the screenshots are taken.
    timeout 5 xdotool windowsize --sync "$(find_window)" 1333 811 ||
      fail "the window could not be resized"
    cp "$work/ref-welcome.png" "$work/ref-welcome-resized.png"
    wait_for_picture welcome-resized 5000
    echo "$name: 'welcome' shown as headless in a resized window" \
      "($(identify -format '%wx%h' "$work/shot-welcome-resized.png"))"
  fi
done

wait_for_end

# --- One window for the whole run ---------------------------------------------

# A second run: the window is the package's (its class and icon) and one
# window for all programs, so a mark set on it at the welcome screen is still
# there after the last hand-over (the X server reuses window ids, so their
# equality would prove nothing). The keys to the right solver's first case
# with 3 and 4 are typed at once, with no delay, across two hand-overs:
# each reaches the program it was typed for.
ANGULON_RECORD=$work/record.keys start_program
for step in welcome result menu-again; do cp "$work/ref-$step.png" "$work/ref-$step-2.png"; done
wait_for_picture welcome-2 15000
window=$(find_window)
wm_class=$(xprop -id "$window" WM_CLASS 2>&1)
[[ $wm_class == *'"angulon", "angulon"'* ]] || fail "the window's class reads: $wm_class"
icon=$(xprop -id "$window" _NET_WM_ICON 2>&1)
[[ $icon == *'Icon (64 x 64)'* ]] || fail "the window has no 64x64 icon: ${icon:0:200}"
xprop -id "$window" -f _ANGULON_TEST_MARK 8s -set _ANGULON_TEST_MARK kept ||
  fail "the window could not be marked"
key_delay_ms=0 type_keys x 1 1 3 Return 4 Return
wait_for_picture result-2 10000
echo "$name: keys typed at once across two hand-overs reached the result"

# PrintScreen saves the screen and puts its text on the clipboard, which
# stays after the program that was running has handed over.
type_keys Print
deadline=$(($(now_ms) + 5000))
while ! compgen -G "$work/angulon-*.png" >/dev/null && (($(now_ms) < deadline)); do sleep 0.05; done
shot=$(compgen -G "$work/angulon-*.png" | head -n 1)
[[ -n $shot ]] || fail "PrintScreen wrote no picture"
[[ $(identify -format '%wx%h' "$shot") == 640x350 ]] ||
  fail "PrintScreen's picture is $(identify -format '%wx%h' "$shot"), not 640x350"
# Its pixels have the shape of the display shown: 480 across to 350 down
# per unit for the 4:3 picture, none given for square pixels.
resolution=$(identify -format '%x %y' "$shot")
if [[ ${ANGULON_ASPECT:-} == square ]]; then
  want_resolution="72 72"
else
  want_resolution="480 350"
fi
[[ $resolution == "$want_resolution"* || $resolution == "${want_resolution% *} ${want_resolution#* }"* ]] ||
  fail "PrintScreen's picture has the pixel shape '$resolution', not '$want_resolution'"
title=$(xdotool getwindowname "$(find_window)" 2>&1)
[[ $title == "ANGULON - saved ${shot##*/} in the current folder" ]] ||
  fail "after PrintScreen the title reads '$title'"
type_keys n Return
wait_for_picture menu-again-2 10000
clipboard=$(timeout 5 xclip -o -selection clipboard 2>&1)
[[ $clipboard == *"Perform More RIGHT Triangle Calculations (Y/N)?"* &&
  $clipboard == *"Side c Equals  5"* ]] ||
  fail "after the hand-over the clipboard holds: $clipboard"
# The line input's cursor, standing after "(Y/N)? " when PrintScreen was
# pressed, is not copied.
[[ $clipboard != *█* ]] || fail "the clipboard holds the cursor's block: $clipboard"
mark=$(xprop -id "$(find_window)" _ANGULON_TEST_MARK 2>&1)
[[ $mark == *'"kept"'* ]] || fail "the window after the hand-overs is another one: $mark"
echo "$name: one window, of class angulon with its icon, kept the mark and the clipboard"
type_keys Escape
wait_for_end

# The second run was recorded as a key script (ANGULON_RECORD): replayed
# headless, with a screenshot before the last key, it shows the same main
# menu and ends the same way.
expected=$'x113{Enter}\n4{Enter}\nn{Enter}\n{Esc}{Wait MS}'
# The pause's time is what was left of its second when it began to wait.
recorded=$(cat "$work/record.keys")
wait_ms=$(grep -o '{Wait [0-9]*}' <<<"$recorded" | tr -dc '0-9')
[[ ${recorded//\{Wait $wait_ms\}/\{Wait MS\}} == "$expected" ]] && ((wait_ms >= 900 && wait_ms <= 1000)) ||
  fail "the run was recorded as:"$'\n'"$(cat "$work/record.keys")"$'\n'"not as:"$'\n'"$expected"
replay=$(sed 's/{Esc}/{Shot replay.png}{Esc}/' "$work/record.keys")
(cd "$work" && printf '%s' "$replay" | ANGULON_DISPLAY=headless timeout 20 "$bin/angulon" \
  >replay.out 2>&1) || fail "the recorded run replayed headless failed: $(cat "$work/replay.out")"
differ=$(convert "$work/replay.png" "${date_time_mask[@]}" "$work/ref-menu-again-2-masked.png" \
  -metric AE -compare -format '%[distortion]' info: 2>&1)
[[ $differ == 0 ]] || fail "the replayed run's main menu differs in $differ pixels"
echo "$name: the recorded run replays headless to the same screens and end"

real_client_passed
