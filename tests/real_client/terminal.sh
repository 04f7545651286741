#!/usr/bin/env bash
# The terminal back end for real: angulon in an 80x25 tmux pane of its own,
# keys sent with tmux send-keys and the screens read back with capture-pane.
# It goes through the main menu, a message screen, a stop and continue of
# the program's job, terminal sizes too small for the screen, a case of each
# solver with its values, and the farewell, and checks that the terminal is
# given back as it was, also when a second run's program is killed with
# SIGKILL under the display host; the first run is recorded (ANGULON_RECORD)
# and replayed headless.
#
# Usage: terminal.sh BIN_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no tmux). ANGULON_TEST_KEEP=1
# keeps the captured screens.
set -uo pipefail
# Columns are counted in characters, not bytes.
export LC_ALL=C.UTF-8

readonly name="terminal test"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
real_client_start angulon-terminal "$@"
skip_without tmux

socket="angulon-real-client-$$"
socket_path=""
server_started=0

tm() { tmux -u -L "$socket" "$@"; }

stop_clients() {
  if ((server_started)); then
    tm kill-server 2>/dev/null
    [[ -n $socket_path && -S $socket_path ]] && rm -f "$socket_path"
  fi
}

capture() {
  tm capture-pane -p -t angulon >"$work/screen.txt" 2>/dev/null || return 1
  mapfile -t lines <"$work/screen.txt"
}

# Checks one "ROW|COLUMN|TEXT" against the last capture: TEXT stands at that
# place (rows and columns from 1, as on the program's screen).
check_at() {
  local row col text line
  IFS='|' read -r row col text <<<"$1"
  line=${lines[row - 1]:-}
  [[ ${line:col-1:${#text}} == "$text" ]]
}

# Waits until the pane shows every "ROW|COLUMN|TEXT" given, within the time
# given in milliseconds.
wait_screen() {
  local screen=$1 limit_ms=$2 deadline item missing
  shift 2
  deadline=$(($(now_ms) + limit_ms))
  while :; do
    missing=""
    if capture; then
      for item in "$@"; do
        if ! check_at "$item"; then
          missing=$item
          break
        fi
      done
      if [[ -z $missing ]]; then
        cp "$work/screen.txt" "$work/$screen.txt"
        echo "$name: '$screen' read correctly"
        return 0
      fi
    fi
    (($(now_ms) >= deadline)) && break
    [[ -e $work/status ]] && break
    sleep 0.05
  done
  cp "$work/screen.txt" "$work/$screen.txt" 2>/dev/null
  local where="the program is still running"
  [[ -e $work/status ]] && where="the program ended with status $(cat "$work/status")"
  fail "'$screen' was not shown within $((limit_ms / 1000)) s ($where); missing ${missing:-the pane}." \
    "The pane showed:"$'\n'"$(cat "$work/screen.txt" 2>/dev/null)"
}

keys() { tm send-keys -t angulon "$@" || fail "tmux could not send $*"; }

# --- The pane ----------------------------------------------------------------

# The program runs in a pane of exactly 80x25 (no status line); the shell
# around it notes the terminal's settings before and after, and the status.
# The shell has job control, as at a prompt: the program runs as a job of its
# own, which SIGTSTP stops; the shell then notes the terminal's settings and
# waits for a line on the FIFO "resume" before it brings the job back with fg.
cat >"$work/tmux.conf" <<'EOF'
set -g status off
set -g remain-on-exit on
EOF
mkfifo "$work/resume" || fail "cannot make a FIFO in $work"
{
  echo '#!/usr/bin/env bash'
  printf 'cd %q || exit 1\n' "$work"
  echo 'stty -g >stty.before'
  echo 'set -m'
  printf 'ANGULON_RECORD=record.keys ANGULON_DISPLAY=terminal %q 2>stderr\n' "$bin/angulon"
  echo 'status=$?'
  echo 'while ((status == 128 + $(kill -l TSTP))); do'
  echo '  stty -g >stty.stopped'
  echo '  touch stopped'
  echo '  read -r _ <resume'
  echo '  rm -f stopped stty.stopped'
  echo '  fg >/dev/null'
  echo '  status=$?'
  echo 'done'
  echo 'echo $status >status.new'
  echo 'stty -g >stty.after'
  echo 'mv status.new status'
  echo 'exec sleep 600'
} >"$work/run.sh"
chmod +x "$work/run.sh"

tm -f "$work/tmux.conf" new-session -d -s angulon -x 80 -y 25 "$work/run.sh" ||
  fail "tmux could not start a session"
server_started=1
socket_path=$(tm display-message -p '#{socket_path}')
size=$(tm display-message -p -t angulon '#{pane_width}x#{pane_height}')
[[ $size == 80x25 ]] || fail "the pane is $size, not 80x25"

frame_top="1|1|$(printf '█%.0s' {1..80})"

wait_screen welcome 10000 \
  "11|36|Welcome To" "13|31|ANGULON Version 2.5!" "14|31|Trigonometry Program" \
  "22|28|Press ANY Key to Continue!"
keys x

main_menu=(
  "$frame_top" "2|1|█▌" "2|79|▐█"
  "2|10|ANGULON v2.5 Trigonometry Program (C) The ANGULON Authors"
  "3|35|MAIN  MENU" "4|13|DATE" "4|67|TIME"
  "12|19|Right Triangle" "12|46|Oblique Triangle"
  "15|20|Press the letter [Q] or [Esc] to EXIT Program"
  "19|11|SELECT which TRIANGLE to perform CALCULATIONS on (1 or 2):"
  "22|30|(1) Right" "22|43|(2) Oblique"
)
wait_screen "main menu" 10000 "${main_menu[@]}"
[[ ${lines[4]:9:10} =~ ^[01][0-9]-[0-3][0-9]-[0-9]{4}$ ]] ||
  fail "the date on row 5 reads '${lines[4]:9:10}'"
[[ ${lines[4]:64:8} =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] ||
  fail "the time on row 5 reads '${lines[4]:64:8}'"

keys z
wait_screen "selection message" 5000 \
  "$frame_top" "4|1|█████" "4|76|█████" \
  "6|21|Would you like to TRY Again (Y/N):" "7|20|[Y]es to CONTINUE, [N]o EXITS Program" \
  "12|11|Your Selection MUST be the NUMBER 1 or 2 or [Q] to QUIT!!!"
keys y
wait_screen "main menu again" 5000 "${main_menu[@]}"

# Waits until the pane's alternate screen and cursor flags read $1.
wait_flags() {
  local want=$1 what=$2 deadline state
  deadline=$(($(now_ms) + 5000))
  while :; do
    state=$(tm display-message -p -t angulon '#{alternate_on} #{cursor_flag}')
    [[ $state == "$want" ]] && return 0
    (($(now_ms) >= deadline)) && break
    sleep 0.05
  done
  fail "$what: the alternate screen and cursor flags read '$state' (want '$want')"
}

# A stop of the program's job from outside (SIGTSTP to its process group,
# the terminal's foreground group): while it is stopped, the terminal is the
# shell's as before, cooked, on the normal screen with the cursor shown.
pane_pid=$(tm display-message -p -t angulon '#{pane_pid}')
read -r _ _ _ _ _ _ _ job _ <"/proc/$pane_pid/stat" || fail "cannot read the shell's process"
((job > 0 && job != pane_pid)) || fail "the program is not a job of its own (group $job)"
kill -TSTP -- "-$job" || fail "cannot stop the program's job $job"
deadline=$(($(now_ms) + 5000))
while [[ ! -e $work/stopped ]] && (($(now_ms) < deadline)); do sleep 0.05; done
[[ -e $work/stopped ]] || fail "the program's job did not stop"
wait_flags "0 1" "while the job is stopped"
cmp -s "$work/stty.before" "$work/stty.stopped" ||
  fail "the terminal's settings are not the shell's while the job is stopped:" \
    "$(cat "$work/stty.before") before, $(cat "$work/stty.stopped") stopped"
echo "$name: the terminal is the shell's while the job is stopped"
# fg: the program takes the terminal again and draws the whole screen.
timeout 5 bash -c 'echo >"$1"' _ "$work/resume" || fail "the shell did not take the resume line"
wait_screen "main menu after fg" 5000 "${main_menu[@]}"
wait_flags "1 0" "after fg"
pane_tty=$(tm display-message -p -t angulon '#{pane_tty}')
[[ $(stty -F "$pane_tty" -a) == *" -icanon "*" -echo "* ]] ||
  fail "the terminal is not in raw mode after fg: $(stty -F "$pane_tty" -a)"
# Ctrl-Z itself is a key, the character 26 (at the main menu a key of no
# choice), and stops nothing.
keys C-z
wait_screen "selection message after Ctrl-Z" 5000 \
  "12|11|Your Selection MUST be the NUMBER 1 or 2 or [Q] to QUIT!!!"
keys y
wait_screen "main menu after Ctrl-Z" 5000 "${main_menu[@]}"

# Sizes: larger, the screen in the middle; too small, a message that tells
# the size each time; back at 80x25, the screen again.
resize() { tm resize-window -t angulon -x "$1" -y "$2" || fail "tmux could not resize to $1x$2"; }
resize 100 30
wait_screen "main menu at 100x30" 5000 "3|11|${frame_top#1|1|}" \
  "5|45|MAIN  MENU" "21|21|SELECT which TRIANGLE to perform CALCULATIONS on (1 or 2):"
resize 20 5
wait_screen "too small at 20x5" 5000 "1|1|ANGULON needs a term" "4|1|this one is 20x5"
resize 79 25
wait_screen "too small at 79x25" 5000 "1|1|ANGULON needs a terminal of at least 80x25;" \
  "2|1|this one is 79x25"
resize 80 25
wait_screen "main menu at 80x25" 5000 "${main_menu[@]}"

keys 1
wait_screen "right knowns menu" 10000 \
  "2|11|ANGULON v2.5 Right Triangles (C) The ANGULON Authors" \
  "14|10|Press [Q] to QUIT to MAIN Trigonometry Menu or [Esc] to EXIT" \
  "17|10|1. Known: Side a and Side b." "20|10|4. Known: Side a and Angle α." \
  "18|42|6. Known: Side b and Angle α." "21|26|9. Known: Side c and Angle ß." \
  "23|8|Enter a NUMBER (1 ... 9) Corresponding to the \`KNOWNS' you Have."
keys 1
wait_screen "right case 1" 5000 "13|29|Side a Equals ?" "14|29|Side b Equals"
keys 3 Enter 4 Enter
wait_screen "right case 1 solved" 5000 \
  "6|18|Perform More RIGHT Triangle Calculations (Y/N)?" \
  "13|29|Side a Equals  3" "14|29|Side b Equals  4" "15|29|Side c Equals  5" \
  "16|29|Angle α Equals  36.8699" "17|29|Angle ß Equals  53.1301" \
  "19|5|SIN of α Equals: .6" "20|5|COS of α Equals: .8" "21|5|TAN of α Equals: .75" \
  "19|40|AREA" "20|39|EQUALS" "21|38|6 " \
  "19|50|SIN of ß Equals: .8" "20|50|COS of ß Equals: .6" "21|50|TAN of ß Equals: 1.333333"
keys N Enter
wait_screen "main menu from the right solver" 10000 "${main_menu[@]}"

keys 2
wait_screen "oblique knowns menu" 10000 \
  "2|10|ANGULON v2.5 Oblique Triangles (C) The ANGULON Authors" \
  "14|8|Press ANY ALPHA Key or [ENTER], or [Esc] TWICE to Exit the Program!" \
  "16|9|01. a, b and c." "16|32|07. a, b and τ." "16|55|14. b, c and α." \
  "22|32|13. b, ß and τ." \
  "23|9|Enter a 2 DIGIT NUMBER (01 ... 19) Corresponding to your \`KNOWNS'"
keys 0 7
wait_screen "oblique case 07" 5000 "14|5|1. Side a Equals: ?" "16|44|6. Angle τ Equals:"
keys 1 0 Enter 3 Enter 7 0 Enter
wait_screen "oblique case 07 solved" 5000 \
  "6|16|Perform More OBLIQUE Triangle Calculations (Y/N):?" \
  "14|5|1. Side a Equals: ? 10" "15|5|2. Side b Equals: ? 3" "16|5|3. Side c Equals:  9.406317" \
  "14|44|4. Angle α Equals:  92.56041" "15|44|5. Angle ß Equals:  17.43959" \
  "16|44|6. Angle τ Equals: ? 70" "18|25|AREA EQUALS:  14.09539" \
  "20|5|SIN α =  .9990017" "21|5|COS α = -4.467269E-02" "22|5|TAN α = -22.36269" \
  "20|31|SIN ß =  .2997001" "21|31|COS ß =  .9540335" "22|31|TAN ß =  .31414" \
  "20|57|SIN τ =  .9396926" "21|57|COS τ =  .3420202" "22|57|TAN τ =  2.747477"
keys N Enter
wait_screen "main menu from the oblique solver" 10000 "${main_menu[@]}"

keys Escape
# The farewell stays for one second, then the program ends: a farewell
# missed is told by the end of the program.
wait_screen farewell 5000 "12|28|THANKS for using ANGULON!" "14|30|The ANGULON Authors"

deadline=$(($(now_ms) + 5000))
while [[ ! -e $work/status ]] && (($(now_ms) < deadline)); do sleep 0.05; done
[[ -e $work/status ]] || fail "the program did not end after the farewell"
status=$(cat "$work/status")
[[ $status == 0 ]] || fail "the program ended with status $status: $(cat "$work/stderr")"
[[ -s $work/stderr ]] && fail "the program wrote to standard error: $(cat "$work/stderr")"
cmp -s "$work/stty.before" "$work/stty.after" ||
  fail "the terminal's settings were not restored: $(cat "$work/stty.before") before," \
    "$(cat "$work/stty.after") after"
state=$(tm display-message -p -t angulon '#{alternate_on} #{cursor_flag}')
[[ $state == "0 1" ]] ||
  fail "the terminal was left with alternate screen and cursor flags '$state' (want '0 1')"
capture || fail "the pane cannot be read after the end"
grep -q '[^[:space:]]' "$work/screen.txt" &&
  fail "the pane is not clear after the end:"$'\n'"$(cat "$work/screen.txt")"

# The run was recorded as a key script: every key in order (Ctrl-Z as the
# character 26), the farewell's pause as the time it took; replayed headless
# it goes the same way to the same end.
expected=$'xzy{Code 26}y113{Enter}\n4{Enter}\nN{Enter}\n20710{Enter}\n3{Enter}\n70{Enter}\nN{Enter}\n{Esc}{Wait MS}'
# The pause's time is what was left of its second when it began to wait.
recorded=$(cat "$work/record.keys")
wait_ms=$(grep -o '{Wait [0-9]*}' <<<"$recorded" | tr -dc '0-9')
[[ ${recorded//\{Wait $wait_ms\}/\{Wait MS\}} == "$expected" ]] && ((wait_ms >= 900 && wait_ms <= 1000)) ||
  fail "the run was recorded as:"$'\n'"$(cat "$work/record.keys")"$'\n'"not as:"$'\n'"$expected"
ANGULON_DISPLAY=headless timeout 20 "$bin/angulon" <"$work/record.keys" >"$work/replay.out" 2>&1
status=$?
((status == 0)) || fail "the recorded run replayed headless ended with status $status: $(cat "$work/replay.out")"
echo "$name: the recorded run replays headless to the same end"

# A second run, killed: the display host keeps the terminal, the programs
# are its child; SIGKILL of the running program (the main menu's) gives the
# terminal back as it was, and the host ends with 128 + 9.
{
  echo '#!/usr/bin/env bash'
  printf 'cd %q || exit 1\n' "$work"
  echo 'stty -a >kill.before'
  printf 'ANGULON_DISPLAY=terminal %q 2>kill.stderr\n' "$bin/angulon"
  echo 'echo $? >kill.status.new'
  echo 'stty -a >kill.after'
  echo 'mv kill.status.new kill.status'
  echo 'exec sleep 600'
} >"$work/kill.sh"
chmod +x "$work/kill.sh"
tm kill-session -t angulon 2>/dev/null
rm -f "$work/status"
tm new-session -d -s angulon -x 80 -y 25 "$work/kill.sh" || fail "tmux could not start a session"
wait_screen "welcome of the run to be killed" 10000 "22|28|Press ANY Key to Continue!"
keys x
wait_screen "main menu of the run to be killed" 10000 "${main_menu[@]}"
pane_pid=$(tm display-message -p -t angulon '#{pane_pid}')
host=$(pgrep -P "$pane_pid" | head -n 1)
[[ -n $host ]] && chain=$(pgrep -P "$host" | head -n 1)
# (By its name, not its exe link: under user-mode QEMU that names QEMU.)
[[ -n ${chain:-} && $(cat "/proc/$chain/comm") == angulon.agn ]] ||
  fail "the main menu is not a child of the display host (${host:-no host}, ${chain:-no child})"
kill -KILL "$chain"
deadline=$(($(now_ms) + 5000))
while [[ ! -e $work/kill.status ]] && (($(now_ms) < deadline)); do sleep 0.05; done
[[ -e $work/kill.status ]] || fail "the display host did not end after its program was killed"
[[ $(cat "$work/kill.status") == 137 ]] ||
  fail "the display host ended with status $(cat "$work/kill.status"), not 137"
cmp -s "$work/kill.before" "$work/kill.after" ||
  fail "the terminal's settings were not restored after SIGKILL:"$'\n'"$(diff "$work/kill.before" "$work/kill.after")"
state=$(tm display-message -p -t angulon '#{alternate_on} #{cursor_flag}')
[[ $state == "0 1" ]] ||
  fail "after SIGKILL the alternate screen and cursor flags read '$state' (want '0 1')"
echo "$name: the terminal is given back as it was when the program is killed"

# A third run where DISPLAY names no X server and XDG_RUNTIME_DIR is not set,
# as in many SSH logins: the package falls back to the terminal, and nothing
# reaches standard error on the way. (In a sanitizer build the display's
# libraries that the window's attempt loaded leave allocations LeakSanitizer
# cannot name, as in the window's test: leaks are not looked for here.)
dead_display=""
for ((n = 900 + $$ % 50; n < 1000; n++)); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
    dead_display=":$n"
    break
  fi
done
[[ -n $dead_display ]] || fail "no free display number for a DISPLAY without a server"
{
  echo '#!/usr/bin/env bash'
  printf 'cd %q || exit 1\n' "$work"
  printf 'env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u ANGULON_DISPLAY '
  printf -- '-u SDL_VIDEODRIVER DISPLAY=%q ASAN_OPTIONS=%q %q 2>fallback.stderr\n' "$dead_display" \
    "${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$bin/angulon"
  echo 'echo $? >fallback.status.new'
  echo 'mv fallback.status.new fallback.status'
  echo 'exec sleep 600'
} >"$work/fallback.sh"
chmod +x "$work/fallback.sh"
tm respawn-pane -k -t angulon "$work/fallback.sh" || fail "tmux could not start the third run"
wait_screen "welcome in the terminal with DISPLAY=$dead_display" 10000 "22|28|Press ANY Key to Continue!"
keys x
wait_screen "main menu in the terminal with DISPLAY=$dead_display" 10000 "${main_menu[@]}"
keys q
deadline=$(($(now_ms) + 5000))
while [[ ! -e $work/fallback.status ]] && (($(now_ms) < deadline)); do sleep 0.05; done
[[ -e $work/fallback.status ]] || fail "the run with DISPLAY=$dead_display did not end after Q"
[[ $(cat "$work/fallback.status") == 0 ]] ||
  fail "the run with DISPLAY=$dead_display ended with status $(cat "$work/fallback.status")"
[[ ! -s $work/fallback.stderr ]] ||
  fail "falling back to the terminal wrote to standard error: $(cat "$work/fallback.stderr")"
echo "$name: with DISPLAY=$dead_display and no XDG_RUNTIME_DIR the terminal serves, quietly"

real_client_passed
