#!/usr/bin/env bash
# Keys that wait are not drawn one screen at a time: angulon in an 80x25
# tmux pane is taken from the welcome screen through two hand-overs to an
# oblique case's result, once with the keys typed one by one (each screen
# drawn before the next key) and once with all of them pasted at once. Both
# end on the same screen (the time of day left out); the pasted run writes
# fewer bytes to the terminal (tmux pipe-pane), close to the fewest that
# bring the pane to the result, since the screens between the keys are not
# drawn. The screens are compared cell by cell, as they
# look, by bench/changed_cells.py, which also gives the fewest bytes that
# bring the pane from the welcome screen to the result.
#
# Usage: terminal_paste.sh BIN_DIR
# Prints the bytes of each run and that fewest. Exit status: 0 passed, 1 failed, 77 skipped
# (no tmux). ANGULON_TEST_KEEP=1 keeps the captured screens.
set -uo pipefail
export LC_ALL=C.UTF-8

readonly name="terminal paste test"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
real_client_start angulon-paste "$@"
skip_without tmux python3
changed_cells=$(dirname "${BASH_SOURCE[0]}")/../../bench/changed_cells.py

socket="angulon-paste-$$"
server_started=0
tm() { tmux -u -L "$socket" "$@"; }
stop_clients() { ((server_started)) && tm kill-server 2>/dev/null; }

# The welcome, the oblique solver from the main menu, case 07 with 5, 7
# and 49.
keys=(x 2 0 7 5 Enter 7 Enter 4 9 Enter)
result_text="Perform More OBLIQUE Triangle Calculations (Y/N):?"

# run NAME PASTED: the bytes written to the pane from the welcome screen on,
# in $work/NAME.bytes, and the last screen in $work/NAME.screen.
run() {
  local run_name=$1 pasted=$2 deadline key
  printf '#!/usr/bin/env bash\ncd %q || exit 1\nANGULON_DISPLAY=terminal %q 2>%q\nexec sleep 600\n' \
    "$work" "$bin/angulon" "$work/$run_name.stderr" >"$work/$run_name.sh"
  chmod +x "$work/$run_name.sh"
  if ((server_started)); then
    tm respawn-pane -k -t paste "$work/$run_name.sh" || fail "tmux could not start the $run_name run"
  else
    printf 'set -g status off\n' >"$work/tmux.conf"
    tm -f "$work/tmux.conf" new-session -d -s paste -x 80 -y 25 "$work/$run_name.sh" ||
      fail "tmux could not start a session"
    server_started=1
  fi
  deadline=$(($(now_ms) + 10000))
  until tm capture-pane -p -t paste | grep -q "Press ANY Key to Continue!"; do
    (($(now_ms) < deadline)) || fail "the $run_name run did not show the welcome screen"
    sleep 0.05
  done
  tm capture-pane -p -e -t paste >"$work/welcome.screen"
  : >"$work/$run_name.bytes"
  tm pipe-pane -t paste "cat >>$(printf %q "$work/$run_name.bytes")" || fail "tmux cannot pipe the pane"
  if ((pasted)); then
    tm send-keys -t paste "${keys[@]}"
  else
    for key in "${keys[@]}"; do
      tm send-keys -t paste "$key"
      sleep 0.25
    done
  fi
  deadline=$(($(now_ms) + 10000))
  until tm capture-pane -p -t paste | grep -qF "$result_text"; do
    (($(now_ms) < deadline)) || fail "the $run_name run did not reach the result:"$'\n'"$(tm capture-pane -p -t paste)"
    sleep 0.05
  done
  sleep 0.5
  tm pipe-pane -t paste
  # The time of day (row 5 from column 65) is the only thing that differs.
  tm capture-pane -p -e -t paste | awk 'NR == 5 {gsub(/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/, "HH:MM:SS")} {print}' \
    >"$work/$run_name.screen"
  [[ ! -s $work/$run_name.stderr ]] || fail "the $run_name run wrote: $(cat "$work/$run_name.stderr")"
}

run typed 0
run pasted 1
typed_bytes=$(stat -c %s "$work/typed.bytes")
pasted_bytes=$(stat -c %s "$work/pasted.bytes")
read -r _ fewest_bytes < <(python3 "$changed_cells" "$work/welcome.screen" "$work/pasted.screen")
echo "$name: typed one by one: $typed_bytes bytes; pasted: $pasted_bytes bytes;" \
  "the changed cells' fewest: $fewest_bytes bytes"
read -r differing _ < <(python3 "$changed_cells" "$work/typed.screen" "$work/pasted.screen")
[[ $differing == 0 ]] ||
  fail "the pasted keys ended on another screen:"$'\n'"$(diff "$work/typed.screen" "$work/pasted.screen")"
# Drawn once, the result takes about the changed cells' fewest; each
# screen between the keys drawn as well take about twice that.
((pasted_bytes < typed_bytes && pasted_bytes * 4 <= fewest_bytes * 5)) ||
  fail "the pasted keys wrote $pasted_bytes bytes, more than 1.25 times the changed cells'" \
    "fewest, $fewest_bytes (the keys typed one by one: $typed_bytes)"
echo "$name: the pasted keys end on the same screen with fewer bytes"
real_client_passed
