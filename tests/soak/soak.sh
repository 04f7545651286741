#!/usr/bin/env bash
# The soak: one key script of thousands of hand-overs and cases through all
# four programs on the headless back end. It checks that no program's peak
# memory or count of open descriptors grows from one start of it to the next,
# and that every screen at the checkpoints is the one a short run of the same
# keys shows.
#
# Usage: tests/soak/soak.sh [BIN_DIR] [SOAK_CHECK]
#   BIN_DIR     the folder of the built programs (default build/release/bin)
#   SOAK_CHECK  the built soak_check tool (default BIN_DIR/../tests/soak_check)
# Environment:
#   SOAK_HANDOVERS  hand-overs at least (default 5000; four to a round)
#   SOAK_EVERY      rounds between checkpoints (default 50)
#   SOAK_LONG_CASES cases in the long visit of the oblique solver (default 2000)
#   SOAK_KEEP       a folder to keep the shots and figures in
#
# Each round: the main menu (a wrong key, its prompt, then 1), the right
# solver's nine cases and a selection error, the main menu (2), the oblique
# solver's nineteen cases with a triangle-inequality error and a selection
# error, back to the main menu. Nothing in a round pauses, so the virtual
# clock stands still and every round shows the same screens.
#
# The keys go through a FIFO, one round at a time; at a checkpoint the script
# waits until the program has written its shot and is waiting for the next
# key, then reads its /proc entries: the program's name, VmHWM (its peak
# resident memory since it started, as exec starts afresh) and the open
# descriptors.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin_dir=$(cd "${1:-$root/build/release/bin}" && pwd)
check=${2:-}
[[ -z $check || $check == /* ]] || check=$PWD/$check
if [[ -z $check ]]; then
  check=$bin_dir/../tests/soak_check
  [[ -x $check ]] || check=$bin_dir/../soak_check
fi
handovers=${SOAK_HANDOVERS:-5000}
every=${SOAK_EVERY:-50}
rounds=$(((handovers + 3) / 4))
# The growth allowed in a program's anonymous resident memory (RssAnon: its
# heap, stack and data, where a leak grows; not the pages of its program
# file, which a start touches more or fewer of) at the same screen over its
# first sample: the noise of address-space randomisation and the allocator,
# far below what a leak per start or per case would add over a soak. The peak (VmHWM) also counts the start-up's loader
# and varies more from one start to the next (about 300 kB seen), so it is
# allowed four times as much.
rss_slack_kb=${SOAK_RSS_SLACK_KB:-256}
hwm_slack_kb=$((rss_slack_kb * 4))

for program in angulon angulon.agn hypsolve.agn gensolve.agn; do
  [[ -x $bin_dir/$program ]] || { echo "soak: no program $bin_dir/$program" >&2; exit 2; }
done
[[ -x $check ]] || { echo "soak: no soak_check tool at $check" >&2; exit 2; }

work=$(mktemp -d)
app_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  if [[ -n ${SOAK_KEEP:-} ]]; then
    mkdir -p "$SOAK_KEEP" && cp -r "$work"/. "$SOAK_KEEP"/
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export ANGULON_DISPLAY=headless ANGULON_CLOCK="1994-02-03 09:05:07.49"

# The shots of a round: the name of each and the keys before it.
#   menu   the main menu            hyp    the right solver's case 1 result
#   gen    the oblique knowns menu  obl    the oblique case 07 result
#   tri    the triangle-inequality error under the prompt
shot() { printf '{Shot %s/%s.png}' "$1" "$2"; }

right_cases() {
  local n
  printf '13{Enter}4{Enter}'
  [[ -n $1 ]] && shot "$1" hyp
  printf 'Y{Enter}23{Enter}5{Enter}Y{Enter}34{Enter}5{Enter}Y{Enter}'
  for n in 4 5 6 7 8 9; do printf '%s5{Enter}40{Enter}Y{Enter}' "$n"; done
  printf '0N{Enter}'  # the selection error, then back to the main menu
}

oblique_cases() {
  local n
  [[ -n $1 ]] && shot "$1" gen
  printf '013{Enter}4{Enter}5{Enter}Y{Enter}'
  for n in 02 03 04 11 12 13 17 18 19; do printf '%s10{Enter}40{Enter}60{Enter}Y{Enter}' "$n"; done
  for n in 05 06 08 10 15 16; do printf '%s5{Enter}4{Enter}30{Enter}Y{Enter}' "$n"; done
  printf '074{Enter}5{Enter}60{Enter}'
  [[ -n $1 ]] && shot "$1" obl
  printf 'Y{Enter}094{Enter}5{Enter}60{Enter}Y{Enter}144{Enter}5{Enter}60{Enter}Y{Enter}'
  printf '011{Enter}2{Enter}3{Enter}'
  [[ -n $1 ]] && shot "$1" tri
  printf 'Y{Enter}99N{Enter}'  # the selection error, then back to the main menu
}

# One round's keys from the main menu back to it; with a folder, the shots
# of the round are written into it.
round() {
  [[ -n $1 ]] && shot "$1" menu
  printf 'zy1'
  right_cases "$1"
  printf '2'
  oblique_cases "$1"
}

# The reference: a short run of the same keys, its shots the program's own.
mkdir -p "$work/reference"
{
  printf 'x'
  round "$work/reference"
  printf '{Esc}'
} | (cd "$work" && "$bin_dir/angulon" >"$work/reference.out" 2>&1) || {
  echo "soak: the reference run failed" >&2
  cat "$work/reference.out" >&2
  exit 1
}
# The reference screens show what they are meant to.
expect() {  # FILE ROW COLUMN TEXT
  "$check" find "$work/reference/$1.png" "$2" "$3" "$4" >&2 || {
    echo "soak: the reference screen $1 is not as expected" >&2
    exit 1
  }
}
expect menu 3 35 "MAIN  MENU"
expect hyp 6 18 "Perform More RIGHT Triangle Calculations (Y/N)?"
expect hyp 15 43 " 5 "
expect gen 23 9 "Enter a 2 DIGIT NUMBER (01 ... 19) Corresponding to your \`KNOWNS'"
expect obl 16 23 " 4.582576 "
expect obl 14 63 " 49.1066 "
expect tri 12 10 "The SUM of any two (2) sides MUST be GREATER than the REMAINING"
expect tri 6 16 "Perform More OBLIQUE Triangle Calculations (Y/N):?"

# The soak itself.
fifo=$work/keys
mkfifo "$fifo"
# The package starts with standard input, output and error open and nothing
# else, so that any other descriptor seen later is its own.
(
  cd "$work"
  for fd in "/proc/$BASHPID/fd"/*; do
    fd=${fd##*/}
    ((fd > 2)) && eval "exec $fd>&-" 2>/dev/null
  done
  exec "$bin_dir/angulon" <"$fifo" >"$work/soak.out" 2>&1
) &
app_pid=$!
exec 3>"$fifo"
start_s=$(date +%s.%N)

# Waits until the program has written the shot and waits for a key.
await_shot() {
  local file=$1 i
  for ((i = 0; i < 2000; ++i)); do
    if [[ -s $file ]] && waiting_for_key; then return 0; fi
    kill -0 "$app_pid" 2>/dev/null || { echo "soak: the program ended early" >&2; exit 1; }
    sleep 0.005
  done
  echo "soak: no shot $file" >&2
  exit 1
}
# Blocked in read(2) on standard input (syscall 0 with descriptor 0).
waiting_for_key() {
  local syscall state
  if syscall=$(cat "/proc/$app_pid/syscall" 2>/dev/null); then
    [[ $syscall == "0 0x0 "* ]]
  else
    state=$(awk '{print $3}' "/proc/$app_pid/stat")
    [[ $state == S ]]
  fi
}

samples=$work/samples  # round shot program VmHWM RssAnon descriptors
: >"$samples"
sample() {  # ROUND SHOT
  local name hwm rss fds
  name=$(cat "/proc/$app_pid/comm")
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$app_pid/status")
  rss=$(awk '/^RssAnon:/ {print $2}' "/proc/$app_pid/status")
  fds=$(find "/proc/$app_pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
  echo "$1 $2 $name $hwm $rss $fds" >>"$samples"
}

failures=0
compare() {  # ROUND SHOT
  if ! cmp -s "$work/check/$2.png" "$work/reference/$2.png"; then
    echo "soak: round $1: the screen $2 differs from the reference" >&2
    "$check" text "$work/check/$2.png" >&2 || true
    failures=$((failures + 1))
  fi
}

# The launcher's welcome screen, then the rounds.
mkdir -p "$work/check"
printf '{Shot %s/welcome.png}' "$work/check" >&3
await_shot "$work/check/welcome.png"
sample 0 welcome
printf 'x' >&3
for ((r = 1; r <= rounds; ++r)); do
  if ((r == 1 || r == rounds || r % every == 0)); then
    rm -f "$work/check"/*.png
    # The round up to each shot, then a look at the program.
    keys=$(round "$work/check")
    while [[ -n $keys ]]; do
      head=${keys%%\{Shot *}
      if [[ $head == "$keys" ]]; then
        printf '%s' "$keys" >&3
        break
      fi
      rest=${keys#*\{Shot }
      file=${rest%%\}*}
      keys=${rest#*\}}
      printf '%s{Shot %s}' "$head" "$file" >&3
      await_shot "$file"
      name=$(basename "$file" .png)
      sample "$r" "$name"
      compare "$r" "$name"
    done
  else
    round "" >&3
  fi
done
# A long visit: one start of the oblique solver through many cases, its
# memory read every hundred cases.
long_cases=${SOAK_LONG_CASES:-2000}
printf '2' >&3
for ((n = 1; n <= long_cases; ++n)); do
  printf '%02d4{Enter}5{Enter}60{Enter}Y{Enter}' $((n % 3 == 0 ? 7 : n % 3 == 1 ? 14 : 9)) >&3
  # The first shot of a program sets up the image writer's buffers; the
  # one after the tenth case does that before the memory is first read.
  if ((n % 100 == 0 || n == 10)); then
    file=$work/check/long.png
    rm -f "$file"
    printf '{Shot %s}' "$file" >&3
    await_shot "$file"
    ((n == 10)) || sample "$n" long
  fi
done
printf '99N{Enter}{Esc}' >&3
exec 3>&-
status=0
wait "$app_pid" || status=$?
app_pid=""
end_s=$(date +%s.%N)
if ((status != 0)); then
  echo "soak: the package ended with status $status" >&2
  cat "$work/soak.out" >&2
  failures=$((failures + 1))
fi

# The figures: for each checkpoint screen the range of the program's peak
# and current anonymous resident memory and of its open descriptors over the rounds;
# the long visit's over its cases.
seconds=$(awk -v a="$start_s" -v b="$end_s" 'BEGIN {printf "%.1f", b - a}')
echo "soak: $rounds rounds: $((rounds * 4 + 1)) hand-overs and $((rounds * 29)) cases;" \
  "then $long_cases cases in one visit; $seconds s"
printf '%-13s %-8s %7s %13s %13s %11s\n' program screen samples "VmHWM kB" "RssAnon kB" descriptors
awk -v slack="$rss_slack_kb" -v hwm_slack="$hwm_slack_kb" '
  { key = $3 " " $2; if (!(key in n)) { order[++keys] = key; hmin[key] = hmax[key] = $4
      rmin[key] = rmax[key] = $5; fmin[key] = fmax[key] = $6; hfirst[key] = $4; rfirst[key] = $5 }
    n[key]++
    if ($4 < hmin[key]) hmin[key] = $4; if ($4 > hmax[key]) hmax[key] = $4
    if ($5 < rmin[key]) rmin[key] = $5; if ($5 > rmax[key]) rmax[key] = $5
    if ($6 < fmin[key]) fmin[key] = $6; if ($6 > fmax[key]) fmax[key] = $6 }
  END {
    bad = 0
    for (i = 1; i <= keys; ++i) {
      k = order[i]; split(k, part, " ")
      printf "%-13s %-8s %7d %6d-%-6d %6d-%-6d %5d-%-5d\n", part[1], part[2], n[k], hmin[k], hmax[k],
             rmin[k], rmax[k], fmin[k], fmax[k]
      if (rmax[k] - rfirst[k] > slack) {
        printf "soak: %s at %s: anonymous resident memory grew by more than %d kB\n", part[1], part[2],
               slack > "/dev/stderr"
        bad = 1
      }
      if (hmax[k] - hfirst[k] > hwm_slack) {
        printf "soak: %s at %s: peak memory grew by more than %d kB\n", part[1], part[2],
               hwm_slack > "/dev/stderr"
        bad = 1
      }
      if (fmax[k] != fmin[k] || fmin[k] != 3) {
        printf "soak: %s at %s: open descriptors other than 0, 1 and 2\n", part[1], part[2] > "/dev/stderr"
        bad = 1
      }
    }
    exit bad
  }' "$samples" || failures=$((failures + 1))
if ((failures > 0)); then
  echo "soak: FAILED ($failures problems)" >&2
  exit 1
fi
echo "soak: passed"
