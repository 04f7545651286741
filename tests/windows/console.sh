#!/usr/bin/env bash
# The Windows build's terminal display on wine's console, in a tmux pane of
# 25 rows: angulon.exe with ANGULON_DISPLAY=terminal, started by console_run.exe
# (which notes the console's modes and code pages before and after and the
# exit status), keys sent with tmux send-keys through the hand-overs to a
# right-triangle case and its result, then to the same case's line input,
# where Ctrl-C gives the break report; a key then ends the run with status
# 130, and the console's modes and code pages must be those from before.
# Then console_fault.exe takes the console and ends by abort(), by an
# exception nobody catches and by a write through a null pointer: the
# console must be given back at each.
#
# Wine's console (wine 8) takes the virtual-terminal sequences but counts
# their characters as columns, so that it breaks the rows of a picture at
# the wrong places, not always the same; a pane 1000 columns wide keeps most
# rows whole. Each screen is told by a few short texts that stand whole
# somewhere in the pane, not by their places (the screen before has none of
# them). It sends Ctrl-C as a control
# event, not as a key record.
#   console.sh WINDOWS_BIN_DIR CONSOLE_RUN_EXE CONSOLE_FAULT_EXE
# Exit status: 0 passed, 1 failed, 77 skipped (no tmux). ANGULON_TEST_KEEP=1
# keeps the captured screens.
set -uo pipefail
export LC_ALL=C.UTF-8
bin=$(realpath "$1")
console_run=$(realpath "$2")
console_fault=$(realpath "$3")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
name="windows console test"
if ! command -v tmux >/dev/null; then
  echo "$name: skipped: tmux is missing (scripts/setup --tests installs it)"
  exit 77
fi
work=$(mktemp -d)
socket="angulon-windows-console-$$"
tm() { tmux -u -L "$socket" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null
  if [[ ${ANGULON_TEST_KEEP:-0} == 1 ]]; then
    echo "$name: screens kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
fail() {
  echo "$name: FAILED: $*" >&2
  exit 1
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
now_ms() { date +%s%3N; }

# Waits until every text given stands in the pane, within $1 ms.
wait_texts() {
  local screen=$1 limit_ms=$2 deadline text missing
  shift 2
  deadline=$(($(now_ms) + limit_ms))
  while :; do
    missing=""
    tm capture-pane -p -t console >"$work/screen.txt" 2>/dev/null
    for text in "$@"; do
      if ! grep -qF -- "$text" "$work/screen.txt"; then
        missing=$text
        break
      fi
    done
    if [[ -z $missing ]]; then
      cp "$work/screen.txt" "$work/$screen.txt"
      echo "$name: '$screen' shown"
      return 0
    fi
    (($(now_ms) >= deadline)) && break
    [[ -e $work/ended ]] && break
    sleep 0.1
  done
  fail "'$screen' was not shown within $((limit_ms / 1000)) s; missing '$missing'." \
    "The pane showed:"$'\n'"$(cat "$work/screen.txt")"
}
keys() { tm send-keys -t console "$@" || fail "tmux could not send $*"; }

"$here/wine_run.sh" --ready || {
  echo "$name: skipped: wine cannot run a program here"
  exit 77
}
printf 'set -g status off\n' >"$work/tmux.conf"
{
  echo '#!/usr/bin/env bash'
  printf 'cd %q || exit 1\n' "$work"
  printf 'ANGULON_DISPLAY=terminal %q %q %q %q\n' "$here/wine_run.sh" "$(windows_path "$console_run")" \
    "$(windows_path "$work/notes.txt")" "$(windows_path "$bin/angulon.exe")"
  echo 'touch ended'
  for fault in abort throw crash; do
    printf '%q %q %q %q %q\n' "$here/wine_run.sh" "$(windows_path "$console_run")" \
      "$(windows_path "$work/$fault.txt")" "$(windows_path "$console_fault")" "$fault"
  done
  echo 'touch faults-ended'
  echo 'exec sleep 600'
} >"$work/run.sh"
chmod +x "$work/run.sh"
tm -f "$work/tmux.conf" new-session -d -s console -x 1000 -y 25 "$work/run.sh" ||
  fail "tmux could not start a session"

# (A program's start under wine takes long on a busy machine.)
wait_texts welcome 60000 "Press ANY Key"
keys x
wait_texts "main menu" 30000 "Trigonometry" "(1) Right"
keys 1
wait_texts "right knowns menu" 30000 "Known:"
keys 1
wait_texts "right case 1" 10000 "Equals"
keys 3 Enter 4 Enter
wait_texts "right case 1 solved" 10000 "36.8699" "1.333333"
keys N Enter
wait_texts "main menu again" 30000 "Trigonometry" "(1) Right"
keys 1
wait_texts "right knowns menu again" 30000 "Known:"
keys 1
wait_texts "right case 1 again" 10000 "Equals"
keys 7 C-c
# (The report's last row, "Hit any key ...", is one wine's console often
# breaks, so the report is told by "*Break*" alone; a key in the report's
# first quarter of a second is dropped, as the report drops every key that
# comes before it looks for one, so the key is sent again until the run
# ends.)
wait_texts "break report" 10000 "*Break*"
deadline=$(($(now_ms) + 30000))
while [[ ! -e $work/ended ]] && (($(now_ms) < deadline)); do
  keys x
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    [[ -e $work/ended ]] && break
    sleep 0.2
  done
done
[[ -e $work/ended ]] || fail "the run did not end after the break report"
mapfile -t notes <"$work/notes.txt"
[[ ${notes[1]:-} == "status 130" ]] || fail "the run ended with '${notes[1]:-}', not status 130"
[[ ${notes[0]:-} == before* && ${notes[2]:-} == after* ]] || fail "console_run noted: ${notes[*]}"
[[ ${notes[0]#before} == "${notes[2]#after}" ]] ||
  fail "the console was not given back: ${notes[0]}; ${notes[2]}"
echo "$name: status 130, the console given back (${notes[2]})"

deadline=$(($(now_ms) + 60000))
while [[ ! -e $work/faults-ended ]] && (($(now_ms) < deadline)); do sleep 0.1; done
[[ -e $work/faults-ended ]] || fail "the runs of console_fault.exe did not end"
for fault in abort throw crash; do
  mapfile -t notes <"$work/$fault.txt"
  [[ ${notes[1]:-} == status* && ${notes[1]} != "status 0" ]] ||
    fail "$fault: console_fault.exe noted: ${notes[*]}"
  [[ ${notes[0]#before} == "${notes[2]#after}" ]] ||
    fail "$fault: the console was not given back: ${notes[0]}; ${notes[2]:-}"
  echo "$name: $fault: ${notes[1]}, the console given back"
done
echo "$name: passed"
