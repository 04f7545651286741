#!/usr/bin/env bash
# ANGULON's figures, each next to a baseline measured in the same run:
#
#  - idle CPU at the main menu, as a share of one core over IDLE_SECONDS, for
#    the window back end (under a virtual X display, Xvfb), the terminal back
#    end (under tmux) and the headless back end (its key script a pipe that
#    stays open and empty); baselines: a bare SDL window waiting in
#    SDL_WaitEvent, and `cat` blocked on the same kind of terminal or pipe;
#  - the time of one hand-over, from a key press to the next program's first
#    screen: headless, against starting /bin/true, both timed by the same
#    spawn timer (bench/spawn_timer.cpp); in a window, against a bare SDL
#    program opening its window and showing a first picture, and taken apart
#    (exec, start, connect, first screen, present) from perf's records;
#  - the CPU time of one gensolve case over a 10,000-case key script, against
#    the same drawing in tight C (bench/tight_draw.cpp);
#  - the CPU time of an echoed key in a terminal, against the same keys
#    headless; the bytes written for a hand-over's screen in a terminal,
#    against the fewest that show it (bench/changed_cells.py);
#  - the peak memory (VmHWM) of each of the four programs, headless and in a
#    window, against the bare process of the same kind;
#  - the display host's CPU per presented frame while the right solver
#    echoes keys in its window, at 4:3 and with square pixels, against a bare
#    SDL program uploading and scaling the same raster for each key.
#
# It builds nothing. The programs come from BIN_DIR; the helpers
# (spawn_timer, tight_draw, bare_sdl_window, window_watch, from
# bench/CMakeLists.txt) from BENCH_DIR, by default BIN_DIR/../bench.
#
# Usage: bench/figures.sh [BIN_DIR]          (default build/release/bin)
#   IDLE_SECONDS=10 HANDOVER_RUNS=200 WINDOW_RUNS=20 TRACE_RUNS=5 CASE_RUNS=5
#   FRAME_KEYS=1000 BENCH_DIR=...
# Needs: bash, awk, coreutils; for the window rows Xvfb and xdotool
# (Debian: xvfb, xdotool), perf for the hand-over taken apart (linux-perf,
# as root); for the terminal rows tmux (and python3). Rows whose tools are
# missing say so. Exit status 0 when every figure keeps its target, 1 when
# one misses it or could not be measured, 2 when the programs are missing.
# shellcheck disable=SC2317  # functions run through wait_for and the traps
set -uo pipefail
export LC_ALL=C # EPOCHREALTIME with a decimal point

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin_dir=${1:-$root/build/release/bin}
[[ -x $bin_dir/angulon && -x $bin_dir/angulon.agn ]] || {
  echo "figures: no programs in $bin_dir (build them first: cmake --preset release && cmake --build --preset release)" >&2
  exit 2
}
bin_dir=$(cd "$bin_dir" && pwd)
bench_dir=${BENCH_DIR:-$bin_dir/../bench}
idle_seconds=${IDLE_SECONDS:-10}
handover_runs=${HANDOVER_RUNS:-200}
window_runs=${WINDOW_RUNS:-20}
case_runs=${CASE_RUNS:-5}
hz=$(getconf CLK_TCK)

work=$(mktemp -d "${TMPDIR:-/tmp}/angulon-figures.XXXXXX")
tmux_socket=angulon-figures-$$
xvfb_pid=""
# Ends what this script started and has not ended yet: its own background
# jobs (never reaped, so their ids are still theirs), the tmux server on its
# own socket, then the X server.
cleanup() {
  local p jobs_left
  jobs_left=$(jobs -p)
  for p in $jobs_left; do [[ $p != "$xvfb_pid" ]] && kill "$p" 2>/dev/null; done
  for p in $jobs_left; do [[ $p != "$xvfb_pid" ]] && wait "$p" 2>/dev/null; done
  command -v tmux >/dev/null && tmux -L "$tmux_socket" kill-server 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [[ -n ${FIGURES_KEEP:-} ]]; then echo "figures: the work folder stays: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the table -------------------------------------------------------------

rows=()
failed=0
# row FIGURE MEASURED BASELINE RATIO_OR_TARGET RESULT
row() {
  rows+=("| $1 | $2 | $3 | $4 | $5 |")
  [[ $5 == MISS ]] && failed=1
}
# A row that could not be measured, with the reason.
no_row() {
  row "$1" "—" "—" "not measured: $2" MISS
}

# --- small tools -----------------------------------------------------------

now_us() { echo "${EPOCHREALTIME/./}"; }
# utime + stime in clock ticks (fields 14 and 15; the name in field 2 is
# skipped up to its closing parenthesis).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk '{print $12 + $13}'; }
# The CPU ticks of a process and of its children: a display host and the
# program it runs.
family_ticks() {
  local total p t
  total=$(cpu_ticks "$1") || return 1
  [[ -n $total ]] || return 1
  for p in $(pgrep -P "$1"); do
    t=$(cpu_ticks "$p")
    ((total += ${t:-0}))
  done
  echo "$total"
}
# The program a display host runs: its child.
chain_of() { pgrep -P "$1" | head -n 1; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
program_of() { cat "/proc/$1/comm" 2>/dev/null; }
megabytes() { awk -v k="$1" 'BEGIN {printf "%.1f MB", k / 1024}'; }
# Whether the first pane of this script's tmux server shows text $1.
pane_shows() { tmux -L "$tmux_socket" capture-pane -p -t :0 | grep -q -- "$1"; }
# wait_for SECONDS COMMAND...: polls until COMMAND succeeds.
wait_for() {
  local deadline=$(($(now_us) + $1 * 1000000))
  shift
  until "$@"; do
    (($(now_us) > deadline)) && return 1
    sleep 0.01
  done
}
# Whether process $1 runs program $2 and waits in a read of its standard
# input (system call 0 on x86-64, descriptor 0): a headless program there has
# taken every key written to it so far.
waits_for_keys() {
  local nr fd rest
  [[ $(program_of "$1") == "$2" ]] || return 1
  read -r nr fd rest <"/proc/$1/syscall" 2>/dev/null || return 1
  [[ $nr == 0 && $fd == 0x0 ]]
}
# Whether process $1 runs (a child that has ended but is not reaped has
# state Z).
running() {
  local state
  state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
  [[ -n $state && $state != Z ]]
}
# finish PID: lets a child end by itself for 5 s, then kills it, and reaps it.
finish() {
  wait_for 5 eval "! running $1" || kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
stop() {
  kill "$1" 2>/dev/null
  finish "$1"
}

have_window=1
window_reason=""
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { have_window=0 window_reason="$tool is missing"; }
done
for tool in spawn_timer; do
  [[ -x $bench_dir/$tool ]] || {
    echo "figures: no $bench_dir/$tool (build bench/)" >&2
    exit 2
  }
done
for tool in bare_sdl_window window_watch; do
  [[ -x $bench_dir/$tool ]] || { have_window=0 window_reason="no $bench_dir/$tool (build bench/)"; }
done
have_terminal=1
command -v tmux >/dev/null || have_terminal=0

if ((have_window)); then
  # Xvfb picks a display number of its own and writes it to descriptor 3.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  if wait_for 10 test -s "$work/display"; then
    DISPLAY=:$(head -n1 "$work/display")
    export DISPLAY
  else
    have_window=0 window_reason="Xvfb did not start"
  fi
fi

# watch_start OUT ARGS...: starts window_watch with its output in OUT and
# returns once it watches; its process id is in $watch_pid.
watch_start() {
  local out=$1
  shift
  "$bench_dir/window_watch" "$@" >"$out" 2>>"$work/watch.err" &
  watch_pid=$!
  wait_for 5 grep -qs '^ready' "$out"
}
# watch_end OUT: waits for the watcher; sets $shown to "ID TIME" of the
# window shown and $shown_size to its WIDTHxHEIGHT.
watch_end() {
  wait "$watch_pid" || return 1
  shown=$(awk '/^shown/ {print $2, $3}' "$1")
  shown_size=$(awk '/^shown/ {print $4 "x" $5}' "$1")
  [[ -n $shown ]]
}
# The colours that tell a window's picture from an empty window: those of
# the standard palette the programs draw with (not black), the main menu's
# frame alone for the timed hand-over, and the bare window's fill.
angulon_colours=()
for c in 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA 555555 5555FF 55FF55 55FFFF FF5555 \
  FF55FF FFFF55 FFFFFF; do angulon_colours+=(--colour "$c"); done
menu_colours=(--colour FF5555)
bare_colours=(--colour 5555FF)
# window_start PROGRAM TITLE [ARGS...]: starts a window program and waits for
# its first picture; sets $window_pid and $window_id.
window_start() {
  local program=$1 title=$2
  shift 2
  local colours=("${angulon_colours[@]}")
  [[ $title == bare_sdl_window ]] && colours=("${bare_colours[@]}")
  watch_start "$work/start.watch" "${colours[@]}" "$title" || return 1
  ANGULON_DISPLAY=window "$program" "$@" >/dev/null 2>>"$work/window.err" &
  window_pid=$!
  watch_end "$work/start.watch" || return 1
  window_id=${shown%% *}
}
# handover_window KEY...: (the colours to look for in $handover_colours)
# presses the keys (xdotool key) in the window
# $window_id and waits until the next program shows its first picture in it
# (the display host keeps one window for all programs); sets $window_id and
# $handover_us, the time from the last key press reaching the display to
# that picture.
handover_window() {
  local last=$((${#} - 1)) keys=("$@")
  if ((last > 0)); then xdotool key "${keys[@]:0:last}"; fi
  watch_start "$work/handover.watch" --changed --key-on "$window_id" \
    "${handover_colours[@]}" ANGULON || return 1
  xdotool key "${keys[last]}"
  watch_end "$work/handover.watch" || return 1
  window_id=${shown%% *}
  local key_time
  key_time=$(awk '/^key/ {print $2}' "$work/handover.watch")
  [[ -n $key_time ]] || return 1
  handover_us=$(awk -v a="$key_time" -v b="${shown#* }" 'BEGIN {printf "%d", (b - a) * 1e6}')
}

# --- idle CPU --------------------------------------------------------------
# All six processes wait at once over the same interval.

handover_colours=("${angulon_colours[@]}")
declare -A idle_pid=()
if ((have_window)); then
  # The bare window opens at the size of ANGULON's.
  menu_size=640x350
  if window_start "$bin_dir/angulon.agn" ANGULON; then
    idle_pid[window]=$window_pid
    menu_size=$shown_size
  fi
  if window_start "$bench_dir/bare_sdl_window" bare_sdl_window "$menu_size" bare_sdl_window; then
    idle_pid[window_base]=$window_pid
  fi
fi
if ((have_terminal)); then
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 100 -y 30 \
    "exec env ANGULON_DISPLAY=terminal '$bin_dir/angulon.agn'"
  tmux -L "$tmux_socket" new-window -d "exec cat"
  if wait_for 10 pane_shows "SELECT which TRIANGLE"; then
    idle_pid[terminal]=$(tmux -L "$tmux_socket" list-panes -t :0 -F '#{pane_pid}')
  fi
  idle_pid[terminal_base]=$(tmux -L "$tmux_socket" list-panes -t :1 -F '#{pane_pid}')
fi
# Headless: the key script is a fifo this script holds open and writes no key
# to. The readers are started first (their opens wait for the writer), so
# that they do not inherit the writing end and see the end of the script when
# this script closes it.
mkfifo "$work/idle.keys" "$work/idle.base"
ANGULON_DISPLAY=headless "$bin_dir/angulon.agn" <"$work/idle.keys" >/dev/null 2>"$work/idle.err" &
headless_idle=$!
cat <"$work/idle.base" >/dev/null &
idle_pid[headless_base]=$!
exec {idle_keys}<>"$work/idle.keys" {idle_base}<>"$work/idle.base"
wait_for 10 waits_for_keys "$headless_idle" angulon.agn && idle_pid[headless]=$headless_idle

sleep 1 # let every program settle in its wait
declare -A ticks_before=()
for k in "${!idle_pid[@]}"; do ticks_before[$k]=$(family_ticks "${idle_pid[$k]}"); done
sleep "$idle_seconds"
declare -A idle_percent=()
for k in "${!idle_pid[@]}"; do
  after=$(family_ticks "${idle_pid[$k]}")
  if [[ -n $after && -n ${ticks_before[$k]} ]]; then
    idle_percent[$k]=$(awk -v t=$((after - ticks_before[$k])) -v hz="$hz" -v s="$idle_seconds" \
      'BEGIN {printf "%.1f", 100 * t / hz / s}')
  fi
done
window_base_kb=""
[[ -n ${idle_pid[window_base]:-} ]] && window_base_kb=$(peak_kb "${idle_pid[window_base]}")
headless_base_kb=$(peak_kb "${idle_pid[headless_base]}")

idle_row() {
  local name=$1 key=$2 base_name=$3 reason=$4
  local figure="Idle CPU at the main menu over ${idle_seconds} s, $name"
  if [[ -z ${idle_percent[$key]:-} ]]; then
    no_row "$figure" "$reason"
    return
  fi
  local result=MISS
  awk -v p="${idle_percent[$key]}" 'BEGIN {exit !(p < 1)}' && result=OK
  local base="—"
  [[ -n ${idle_percent[${key}_base]:-} ]] && base="$base_name: ${idle_percent[${key}_base]} %"
  row "$figure" "${idle_percent[$key]} % of a core" "$base" "target < 1 %" "$result"
}
idle_row "window (Xvfb)" window "bare SDL window in SDL_WaitEvent" \
  "${window_reason:-the window did not show the menu}"
idle_row "terminal (tmux)" terminal "cat on a tmux terminal" \
  "$( ((have_terminal)) && echo "the menu did not come up in tmux" || echo "tmux is missing")"
idle_row "headless (open pipe)" headless "cat on an open pipe" "the menu did not come up"

for k in window window_base; do [[ -n ${idle_pid[$k]:-} ]] && stop "${idle_pid[$k]}"; done
command -v tmux >/dev/null && tmux -L "$tmux_socket" kill-server 2>/dev/null
exec {idle_keys}>&- {idle_base}>&-
finish "$headless_idle"

# --- hand-over, headless ---------------------------------------------------
# The launcher with the key "x" hands over to the main menu, which ends with
# status 3 at its key read when the script is used up; the launcher alone
# (no key) ends the same way at its own key read. The difference is one
# hand-over: the next program's start up to its first screen.

printf 'x' >"$work/x.keys"
: >"$work/none.keys"
printf 'x{Shot %s}' "$work/handover.png" >"$work/check.keys"
ANGULON_DISPLAY=headless "$bin_dir/angulon" <"$work/check.keys" >/dev/null 2>&1
check_status=$?
if [[ $check_status -ne 3 || ! -s $work/handover.png ]]; then
  no_row "Hand-over, headless (key → next program's first screen)" \
    "angulon with the key x ended with status $check_status"
else
  # All three are spawned directly by the spawn timer, in turn, run after
  # run; the fastest run of each, the one least disturbed on a shared
  # machine.
  export ANGULON_DISPLAY=headless
  timed=$("$bench_dir/spawn_timer" "$handover_runs" --in "$work/none.keys" /bin/true :: \
    --in "$work/x.keys" "$bin_dir/angulon" :: --in "$work/none.keys" "$bin_dir/angulon")
  unset ANGULON_DISPLAY
  read -r handover_ms true_ms ratio < <(echo "$timed" | awk '{wall[NR] = $6}
    END {h = (wall[2] - wall[3]) / 1000; b = wall[1] / 1000; printf "%.2f %.2f %.2f\n", h, b, h / b}')
  result=MISS
  awk -v q="$ratio" 'BEGIN {exit !(q <= 1.7)}' && result=OK
  row "Hand-over, headless (key → next program's first screen), fastest of $handover_runs" \
    "$handover_ms ms" "start of /bin/true, same spawn timer: $true_ms ms" "${ratio}× (target ≤ 1.7×)" "$result"
fi

# --- CPU per gensolve case -------------------------------------------------
# gensolve.agn with 10,000 cases (the 19 combinations in turn, each answered
# with Y for the next), less gensolve.agn with an empty script, per case;
# against the same drawing in tight C.

case_figure="CPU per gensolve case, headless (10,000-case script), median of $case_runs"
cases=(013:4:5 0210:40:60 0310:40:60 0410:40:60 055:4:30 065:4:30 074:5:60 085:4:30 094:5:60
  105:4:30 1110:40:60 1210:40:60 1310:40:60 144:5:60 155:4:30 165:4:30 1710:40:60 1810:40:60
  1910:40:60)
for ((i = 0; i < 10000; i++)); do
  IFS=: read -r a b c <<<"${cases[i % ${#cases[@]}]}"
  printf '%s{Enter}%s{Enter}%s{Enter}Y{Enter}' "$a" "$b" "$c"
done >"$work/cases.keys"
if [[ ! -x $bin_dir/gensolve.agn || ! -x $bench_dir/tight_draw ]]; then
  no_row "$case_figure" "no gensolve.agn or tight_draw"
else
  timed=$(ANGULON_DISPLAY=headless ANGULON_CLOCK="1994-02-03 09:05:07.49" \
    "$bench_dir/spawn_timer" "$case_runs" --in "$work/cases.keys" "$bin_dir/gensolve.agn" :: \
    --in "$work/none.keys" "$bin_dir/gensolve.agn")
  tight=$(for ((i = 0; i < case_runs; i++)); do "$bench_dir/tight_draw" 10000 2>/dev/null; done |
    awk '{print $1}' | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  read -r case_us ratio < <(echo "$timed" | awk -v t="$tight" '{cpu[NR] = $3}
    END {c = (cpu[1] - cpu[2]) / 10000; printf "%.1f %.2f\n", c, c / t}')
  result=MISS
  awk -v q="$ratio" 'BEGIN {exit !(q <= 1.75)}' && result=OK
  row "$case_figure" "$case_us µs" "the same drawing in tight C: $tight µs" \
    "${ratio}× (target ≤ 1.75×)" "$result"
fi

# --- hand-over, window -----------------------------------------------------
# From the key press reaching the display to the main menu's window showing
# its first picture, against the time from starting the bare SDL program to
# its window, of the same size, showing its picture.

window_handover_row="Hand-over, window (Xvfb; key → next program's first picture), mean of $window_runs"
if ((!have_window)); then
  no_row "$window_handover_row" "$window_reason"
else
  sum_handover=0 sum_bare=0 done_runs=0
  for ((i = 0; i < window_runs; i++)); do
    window_start "$bin_dir/angulon" ANGULON || break
    launcher_pid=$window_pid
    handover_colours=("${menu_colours[@]}")
    handover_window x || {
      stop "$launcher_pid"
      break
    }
    stop "$launcher_pid"
    watch_start "$work/bare.watch" "${bare_colours[@]}" bare_sdl_window || break
    t0=$EPOCHREALTIME
    "$bench_dir/bare_sdl_window" "$shown_size" bare_sdl_window >/dev/null 2>>"$work/window.err" &
    bare_pid=$!
    watch_end "$work/bare.watch" || {
      stop "$bare_pid"
      break
    }
    stop "$bare_pid"
    bare_us=$(awk -v a="$t0" -v b="${shown#* }" 'BEGIN {printf "%d", (b - a) * 1e6}')
    ((sum_handover += handover_us, sum_bare += bare_us, done_runs++))
  done
  if ((done_runs < window_runs)); then
    no_row "$window_handover_row" "run $((done_runs + 1)) failed: $(tail -n1 "$work/watch.err" 2>/dev/null)"
  else
    read -r handover_ms bare_ms ratio < <(awk -v h="$sum_handover" -v b="$sum_bare" \
      -v r="$window_runs" 'BEGIN {printf "%.1f %.1f %.2f\n", h / r / 1000, b / r / 1000, h / b}')
    result=MISS
    awk -v q="$ratio" 'BEGIN {exit !(q <= 0.15)}' && result=OK
    row "$window_handover_row" "$handover_ms ms" "bare SDL window up and drawn: $bare_ms ms" \
      "${ratio}× (target ≤ 0.15×)" "$result"
  fi
fi

# The same hand-over taken apart, from perf's records of the system calls of
# the display host and its program (the syscall tracepoints of execve and of
# sendmsg's return, which cost the traced processes next to nothing: nothing
# stops them, unlike under strace, which even tracing no call at all made
# this hand-over half as long again). Five parts that add up to the whole:
# exec (the key reaching the display, as window_watch sees it, or as the
# host hands it to its program if that is earlier, to the chain's execve of
# the main menu's file), start (that execve to the main menu's hello sent),
# connect (the hello to the host's welcome sent), first screen (the welcome
# to the main menu's first present message sent) and present (that message
# to its picture in the window, as window_watch sees it). The messages are
# told by their sizes: 7 bytes hello and welcome, 61 a present, 3 a key.
# The median of each part over TRACE_RUNS runs, against the median of as
# many untraced hand-overs made the same way, in turn with them (the key a
# second after the window shows, the time perf is given to attach: the
# hand-over of the row above comes at once, when the renderer's threads
# have just worked, and is quicker).

trace_runs=${TRACE_RUNS:-5}
trace_row="Hand-over, window, taken apart (perf's records of execve and sendmsg), median of $trace_runs"
trace_events=(-e syscalls:sys_enter_execve -e syscalls:sys_exit_sendmsg)
if ((!have_window)); then
  no_row "$trace_row" "$window_reason"
elif ! command -v perf >/dev/null; then
  no_row "$trace_row" "perf is missing (scripts/setup --bench installs it)"
elif ! perf record -q -k monotonic "${trace_events[@]}" -o "$work/check.perf" -- true \
  >/dev/null 2>&1; then
  no_row "$trace_row" "perf cannot record the syscall tracepoints here (it needs root, or perf_event_paranoid -1)"
else
  : >"$work/parts"
  : >"$work/untraced"
  handover_colours=(--monotonic "${menu_colours[@]}")
  for ((i = 0; i < trace_runs; i++)); do
    window_start "$bin_dir/angulon" ANGULON || break
    launcher_pid=$window_pid
    sleep 1
    handover_window x
    handed_over=$?
    stop "$launcher_pid"
    ((handed_over == 0)) || break
    echo "$handover_us" >>"$work/untraced"
    window_start "$bin_dir/angulon" ANGULON || break
    launcher_pid=$window_pid
    launcher_chain=$(chain_of "$launcher_pid")
    perf record -q -k monotonic "${trace_events[@]}" -p "$launcher_pid,$launcher_chain" \
      -o "$work/handover.perf" >/dev/null 2>>"$work/perf.err" &
    perf_pid=$!
    # perf attaches in well under a second.
    sleep 1
    handover_window x
    handed_over=$?
    kill -INT "$perf_pid" 2>/dev/null
    finish "$perf_pid"
    stop "$launcher_pid"
    ((handed_over == 0)) || break
    key_time=$(awk '/^key/ {print $2}' "$work/handover.watch")
    perf script -i "$work/handover.perf" -F pid,time,event,trace 2>/dev/null |
      awk -v key="$key_time" -v shown="${shown#* }" -v host="$launcher_pid" -v chain="$launcher_chain" '
        # PID TIME: EVENT: ARGUMENTS (sendmsg: the bytes sent, in hex).
        { t = $2; sub(/:$/, "", t); t += 0; sent = $3 == "syscalls:sys_exit_sendmsg:" }
        !exec && $1 == host && sent && $4 == "0x3" && t < key { key = t }
        !exec && $1 == chain && $3 == "syscalls:sys_enter_execve:" { exec = t }
        exec && !hello && $1 == chain && sent && $4 == "0x7" { hello = t }
        hello && !welcome && $1 == host && sent && $4 == "0x7" { welcome = t }
        welcome && !present && $1 == chain && sent && $4 == "0x46" { present = t }
        END {
          if (!present) exit 1
          printf "%.3f %.3f %.3f %.3f %.3f %.3f\n", (exec - key) * 1e3, (hello - exec) * 1e3,
            (welcome - hello) * 1e3, (present - welcome) * 1e3, (shown - present) * 1e3,
            (shown - key) * 1e3
        }' >>"$work/parts" || break
  done
  if (($(wc -l <"$work/parts") < trace_runs)); then
    no_row "$trace_row" "run $(($(wc -l <"$work/parts") + 1)) failed: $(tail -n1 "$work/perf.err" 2>/dev/null)"
  else
    # The median of each column.
    read -r part_exec part_start part_connect part_screen part_present part_total < <(
      for column in 1 2 3 4 5 6; do
        awk -v c="$column" '{print $c}' "$work/parts" | sort -n |
          awk '{v[NR] = $1} END {printf "%.2f ", v[int((NR + 1) / 2)]}'
      done
    )
    untraced_ms=$(sort -n "$work/untraced" | awk '{v[NR] = $1} END {printf "%.2f", v[int((NR + 1) / 2)] / 1000}')
    row "$trace_row" \
      "exec $part_exec + start $part_start + connect $part_connect + first screen $part_screen + present $part_present ms" \
      "the same hand-over untraced, in turn: $untraced_ms ms" \
      "whole, traced: $part_total ms (no target)" "—"
  fi
fi

# --- CPU per echoed key, terminal ------------------------------------------
# The right solver's first value being typed in a tmux pane: a digit and
# Backspace, again and again, each echoed on the screen and taken back;
# user plus system time of the display host and the program together, per
# key. Against the same keys in a headless key script (the program alone,
# no display).

echo_keys=${ECHO_KEYS:-4000}
echo_row="CPU per echoed key, terminal (tmux; a digit and Backspace at a line input, $echo_keys keys)"
if ((!have_terminal)); then
  no_row "$echo_row" "tmux is missing"
else
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 100 -y 30 \
    "exec env ANGULON_DISPLAY=terminal '$bin_dir/hypsolve.agn'"
  echo_result=""
  if wait_for 10 pane_shows "Enter a NUMBER (1 ... 9)"; then
    tmux -L "$tmux_socket" send-keys -t :0 1
    if wait_for 10 pane_shows "Side a Equals ?"; then
      echo_host=$(tmux -L "$tmux_socket" list-panes -t :0 -F '#{pane_pid}')
      sleep 0.5
      echo_before=$(family_ticks "$echo_host")
      pairs=()
      for ((i = 0; i < 100; i++)); do pairs+=(5 BSpace); done
      for ((i = 0; i < echo_keys / 200; i++)); do tmux -L "$tmux_socket" send-keys -t :0 "${pairs[@]}"; done
      # The last key shows once all before it are taken.
      tmux -L "$tmux_socket" send-keys -t :0 7
      if wait_for 60 pane_shows "Side a Equals ? 7"; then
        echo_after=$(family_ticks "$echo_host")
        echo_result=$(awk -v t=$((echo_after - echo_before)) -v hz="$hz" -v n=$((echo_keys + 1)) \
          'BEGIN {printf "%.1f", 1e6 * t / hz / n}')
      fi
    fi
  fi
  tmux -L "$tmux_socket" kill-server 2>/dev/null
  # The headless baseline: the same keys in a script, less the script
  # without them.
  { printf '1'; for ((i = 0; i < echo_keys / 2; i++)); do printf '5{Backspace}'; done; } \
    >"$work/echo.keys"
  printf '1' >"$work/echo-none.keys"
  read -r _ _ echo_cpu _ < <(ANGULON_DISPLAY=headless "$bench_dir/spawn_timer" 5 \
    --in "$work/echo.keys" "$bin_dir/hypsolve.agn")
  read -r _ _ echo_none_cpu _ < <(ANGULON_DISPLAY=headless "$bench_dir/spawn_timer" 5 \
    --in "$work/echo-none.keys" "$bin_dir/hypsolve.agn")
  echo_base=$(awk -v a="$echo_cpu" -v b="$echo_none_cpu" -v n="$echo_keys" \
    'BEGIN {printf "%.1f", (a - b) / n}')
  if [[ -z $echo_result ]]; then
    no_row "$echo_row" "the keys did not come through in tmux"
  else
    result=MISS
    awk -v k="$echo_result" 'BEGIN {exit !(k <= 50)}' && result=OK
    row "$echo_row" "$echo_result µs" "the same keys headless: $echo_base µs" \
      "target ≤ 50 µs" "$result"
  fi
fi

# --- bytes per hand-over screen, terminal ----------------------------------
# The package in a tmux pane taken through four hand-overs (the welcome to
# the main menu, to the right solver, back, to the oblique solver); the
# bytes the display host writes to the terminal for each next program's
# first screen (tmux pipe-pane), against the fewest that bring the pane from
# the screen before to that one (bench/changed_cells.py, from the pane's
# captures before and after).

bytes_row="Bytes per hand-over screen, terminal (tmux; 4 hand-overs)"
if ((!have_terminal)) || ! command -v python3 >/dev/null; then
  no_row "$bytes_row" "tmux or python3 is missing"
else
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 100 -y 30 \
    "exec env ANGULON_DISPLAY=terminal '$bin_dir/angulon'"
  capture() { tmux -L "$tmux_socket" capture-pane -p -e -N -t :0 >"$1"; }
  output="$work/pane.out"
  : >"$output"
  # The output has settled once its size stays the same for 300 ms.
  settled() {
    local size
    size=$(stat -c %s "$output")
    sleep 0.3
    [[ $(stat -c %s "$output") == "$size" ]]
  }
  written=0 fewest=0 handovers=0
  if wait_for 10 pane_shows "Press ANY Key"; then
    tmux -L "$tmux_socket" pipe-pane -O -t :0 "cat >>'$output'"
    sleep 0.3
    for step in "x|SELECT which TRIANGLE" "1|Enter a NUMBER (1 ... 9)" \
      "q|SELECT which TRIANGLE" "2|Enter a 2 DIGIT NUMBER"; do
      key=${step%%|*} text=${step#*|}
      wait_for 5 settled || break
      capture "$work/before.cap"
      size_before=$(stat -c %s "$output")
      tmux -L "$tmux_socket" send-keys -t :0 "$key"
      if ! wait_for 10 pane_shows "$text" || ! wait_for 5 settled; then break; fi
      capture "$work/after.cap"
      read -r _ least < <(python3 "$root/bench/changed_cells.py" "$work/before.cap" "$work/after.cap")
      ((written += $(stat -c %s "$output") - size_before, fewest += least, handovers++))
    done
  fi
  tmux -L "$tmux_socket" kill-server 2>/dev/null
  if ((handovers < 4 || fewest == 0)); then
    no_row "$bytes_row" "the hand-overs did not come through in tmux"
  else
    ratio=$(awk -v w="$written" -v f="$fewest" 'BEGIN {printf "%.2f", w / f}')
    result=MISS
    awk -v q="$ratio" 'BEGIN {exit !(q <= 1.1)}' && result=OK
    row "$bytes_row" "$((written / handovers)) bytes" \
      "the changed cells' fewest: $((fewest / handovers)) bytes" "${ratio}× (target ≤ 1.1×)" "$result"
  fi
fi

# --- peak memory -----------------------------------------------------------
# Each program is taken through a case (the solvers solve one triangle) and
# its VmHWM read while it waits for the key that hands over.

declare -A peak=()
# keep_peak KEY PID: the larger of what is kept under KEY and the peak of PID.
keep_peak() {
  local kb
  kb=$(peak_kb "$2")
  [[ -n $kb ]] || return 1
  ((kb > ${peak[$1]:-0})) && peak[$1]=$kb
  return 0
}
# Headless: a fifo again; after each step the program has taken the keys when
# it waits in a read again.
mkfifo "$work/memory.keys"
ANGULON_DISPLAY=headless ANGULON_CLOCK="1994-02-03 09:05:07.49" "$bin_dir/angulon" \
  <"$work/memory.keys" >/dev/null 2>"$work/memory.err" &
memory_pid=$!
exec {memory_keys}<>"$work/memory.keys"
headless_step() { # PROGRAM KEYS: sends the keys, then reads the peak of PROGRAM
  printf '%s' "$2" >&"$memory_keys"
  wait_for 10 waits_for_keys "$memory_pid" "$1" && keep_peak "headless:$1" "$memory_pid"
}
headless_step angulon "" &&
  headless_step angulon.agn "x" &&
  headless_step hypsolve.agn "1" && headless_step hypsolve.agn "13{Enter}4{Enter}" &&
  headless_step angulon.agn "N{Enter}" &&
  headless_step gensolve.agn "2" && headless_step gensolve.agn "019{Enter}12{Enter}10{Enter}"
printf 'N{Enter}q' >&"$memory_keys"
exec {memory_keys}>&-
# The farewell ends it with status 0: the keys were taken as meant.
finish "$memory_pid"
memory_status=$?

if ((have_window)); then
  # In the window: the same way, xdotool typing, the watcher telling when the
  # next program's window is up. Within a program a short pause lets it take
  # the keys.
  # The window's memory is the display host's and its program's together.
  chain_runs() { [[ $(program_of "$(chain_of "$window_pid")") == "$1" ]]; }
  window_peak() {
    local host_kb chain_kb
    chain_runs "$1" || return 1
    host_kb=$(peak_kb "$window_pid") chain_kb=$(peak_kb "$(chain_of "$window_pid")")
    [[ -n $host_kb && -n $chain_kb ]] || return 1
    ((host_kb + chain_kb > ${peak[window:$1]:-0})) && peak[window:$1]=$((host_kb + chain_kb))
    return 0
  }
  window_step() { # PROGRAM KEY...: the keys, then the peak once PROGRAM runs and took them
    local program=$1
    shift
    xdotool key "$@" && wait_for 10 chain_runs "$program" && sleep 0.5 && window_peak "$program"
  }
  if window_start "$bin_dir/angulon" ANGULON; then
    sleep 0.5
    window_peak angulon &&
      window_step angulon.agn x &&
      window_step hypsolve.agn 1 1 3 Return 4 Return &&
      window_step angulon.agn N Return &&
      window_step gensolve.agn 2 0 1 9 Return 1 2 Return 1 0 Return
    stop "$window_pid"
  fi
fi

for program in angulon angulon.agn hypsolve.agn gensolve.agn; do
  figure="Peak memory (VmHWM), $program, headless"
  if ((memory_status != 0)); then
    no_row "$figure" "the key script ended with status $memory_status"
  elif [[ -n ${peak[headless:$program]:-} ]]; then
    result=MISS
    ((peak[headless:$program] <= 2560)) && result=OK
    row "$figure" "$(megabytes "${peak[headless:$program]}")" \
      "cat: $(megabytes "$headless_base_kb")" \
      "$(awk -v a="${peak[headless:$program]}" -v b="$headless_base_kb" \
        'BEGIN {printf "%.1f×", a / b}') (target ≤ 2.5 MB)" "$result"
  else
    no_row "$figure" "the key script did not reach it"
  fi
done
for program in angulon angulon.agn hypsolve.agn gensolve.agn; do
  figure="Peak memory (VmHWM), $program, window (Xvfb; the display host and the program)"
  if ((!have_window)); then
    no_row "$figure" "$window_reason"
  elif [[ -n ${peak[window:$program]:-} && -n $window_base_kb ]]; then
    row "$figure" "$(megabytes "${peak[window:$program]}")" \
      "bare SDL window: $(megabytes "$window_base_kb")" \
      "$(awk -v a="${peak[window:$program]}" -v b="$window_base_kb" \
        'BEGIN {printf "%.2f×", a / b}') (no target)" "—"
  else
    no_row "$figure" "the keys did not reach it"
  fi
done

# --- CPU per presented frame, window ---------------------------------------
# The right solver's first value typed in its window: a digit and Backspace
# again and again (xdotool, as fast as the display takes them), each key a
# new picture of the screen that the display host presents. The host's user
# plus system time from /proc/PID/stat over all the keys, per key: per
# presented frame. Against bare_sdl_window --frames N --per-key in a window
# of the same size, given the same keys: for each a full update of a 640x350
# streaming texture and the same scaling into the window; it reports its own
# time (and, beside it, the same frames one after the other, without keys).
# At the display's 4:3 shape and with square pixels (ANGULON_ASPECT=square).

frame_keys=${FRAME_KEYS:-1000}
frame_list=()
for ((i = 0; i < frame_keys / 2; i++)); do frame_list+=(5 BackSpace); done
frame_list+=(7)
frames=${#frame_list[@]}
# host_waits PID: the display host waits for the window's events (poll,
# system call 7 on x86-64) and its program for the host's answer (recvmsg,
# 47), over five looks 20 ms apart: every key that came is drawn.
host_waits() {
  local chain nr look
  for ((look = 0; look < 5; look++)); do
    ((look > 0)) && sleep 0.02
    chain=$(chain_of "$1")
    [[ -n $chain ]] || return 1
    read -r nr _ <"/proc/$chain/syscall" 2>/dev/null && [[ $nr == 47 ]] || return 1
    read -r nr _ <"/proc/$1/syscall" 2>/dev/null && [[ $nr == 7 ]] || return 1
  done
}
# Whether the host gave its program the key $2 last (its record of the run
# in $1) and all is drawn.
record_ends_with() { [[ $(tail -c 1 "$1" 2>/dev/null) == "$2" ]] && host_waits "$frame_host"; }
# frame_row LABEL ASPECT [BARE_ARGS...]
frame_row() {
  local label=$1 aspect=$2
  shift 2
  local figure="CPU per presented frame, window at $label (Xvfb; the display host; a digit and Backspace at a line input, $frames keys)"
  if ((!have_window)); then
    no_row "$figure" "$window_reason"
    return
  fi
  local record=$work/frames-$aspect.keys ours="" bare="" loop="" size before after started
  export ANGULON_ASPECT=$aspect ANGULON_RECORD=$record
  window_start "$bin_dir/hypsolve.agn" ANGULON
  started=$?
  unset ANGULON_ASPECT ANGULON_RECORD
  if ((started != 0)); then
    no_row "$figure" "the window did not show"
    return
  fi
  frame_host=$window_pid size=$shown_size
  if wait_for 10 host_waits "$frame_host" && xdotool key 1 && wait_for 10 record_ends_with "$record" 1; then
    before=$(cpu_ticks "$frame_host")
    xdotool key --delay 0 "${frame_list[@]}"
    if wait_for 120 record_ends_with "$record" 7; then
      after=$(cpu_ticks "$frame_host")
      ours=$(awk -v t=$((after - before)) -v hz="$hz" -v n="$frames" 'BEGIN {printf "%.0f", 1e6 * t / hz / n}')
    fi
  fi
  stop "$frame_host"
  if watch_start "$work/frames.watch" "${bare_colours[@]}" bare_sdl_window; then
    "$bench_dir/bare_sdl_window" "$size" bare_sdl_window --frames "$frames" --per-key "$@" \
      >"$work/frames.bare" 2>>"$work/window.err" &
    local bare_pid=$!
    if watch_end "$work/frames.watch"; then
      xdotool key --delay 0 "${frame_list[@]}"
      wait_for 120 eval "! running $bare_pid"
    fi
    finish "$bare_pid"
    bare=$(awk '/^frames/ {printf "%.0f", $4}' "$work/frames.bare")
  fi
  loop=$("$bench_dir/bare_sdl_window" "$size" bare_sdl_window --frames "$frames" "$@" \
    2>>"$work/window.err" | awk '/^frames/ {printf "%.0f", $4}')
  if [[ -z $ours ]]; then
    no_row "$figure" "the keys did not come through in the window"
  elif [[ -z $bare ]]; then
    no_row "$figure" "the bare SDL program did not draw its frames"
  else
    local result=MISS
    awk -v a="$ours" -v b="$bare" 'BEGIN {exit !(a <= b)}' && result=OK
    row "$figure" "$ours µs" \
      "bare SDL program, a full 640x350 upload and the same scaling for each of the keys: $bare µs (the frames one after the other: ${loop:-—} µs)" \
      "$(awk -v a="$ours" -v b="$bare" 'BEGIN {printf "%.2f", a / b}')× (target ≤ 1×)" "$result"
  fi
}
frame_row "4:3" display
frame_row "square pixels" square --square

# --- the table -------------------------------------------------------------

echo "ANGULON figures, $(date -u '+%Y-%m-%d %H:%M UTC'), $(uname -m) with $(nproc) cores, programs from $bin_dir"
echo
echo "| Figure | Measured | Baseline (same run) | Ratio / target | Result |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
exit "$failed"
