#!/usr/bin/env bash
# The drawing figures of the solvers and the headless hand-over, each against
# its baseline in the same run:
#   - CPU per gensolve case and per hypsolve case: user plus system time of
#     the solver over a 10,000-case headless key script, less that of the
#     solver with an empty script, per case (median of CASE_RUNS runs, by the
#     spawn timer), against bench/tight_draw's drawing of the same case
#     (median of as many runs);
#   - the headless hand-over: the launcher with the key "x" less the
#     launcher with no key (the fastest of HANDOVER_RUNS runs), against the
#     start of /bin/true, all three in turn.
# With a second BIN_DIR, that build is measured in the same run, in turn with
# the first, against the same baselines.
#
#   drawing_cases.sh BIN_DIR [OTHER_BIN_DIR]
# The helpers are looked for in BIN_DIR/../bench (BENCH_DIR to change it).
set -euo pipefail
bin_dirs=("$@")
[[ ${#bin_dirs[@]} -ge 1 ]] || {
  echo "usage: drawing_cases.sh BIN_DIR [OTHER_BIN_DIR]" >&2
  exit 2
}
bench_dir=${BENCH_DIR:-${bin_dirs[0]}/../bench}
case_runs=${CASE_RUNS:-5}
handover_runs=${HANDOVER_RUNS:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/none.keys"
printf x >"$work/x.keys"

# The 19 combinations of the oblique solver and the 9 of the right solver in
# turn, each answered with Y for the next.
gensolve_cases=(013:4:5 0210:40:60 0310:40:60 0410:40:60 055:4:30 065:4:30 074:5:60 085:4:30
  094:5:60 105:4:30 1110:40:60 1210:40:60 1310:40:60 144:5:60 155:4:30 165:4:30 1710:40:60
  1810:40:60 1910:40:60)
hypsolve_cases=(1:3:4 2:3:5 3:4:5 4:5:30 5:5:30 6:5:30 7:5:30 8:5:30 9:5:30)
script() { # NAME CASE...: a 10,000-case script
  local name=$1 i a b c
  shift
  local cases=("$@")
  for ((i = 0; i < 10000; i++)); do
    IFS=: read -r a b c <<<"${cases[i % ${#cases[@]}]}"
    if [[ $name == gensolve ]]; then
      printf '%s{Enter}%s{Enter}%s{Enter}Y{Enter}' "$a" "$b" "$c"
    else
      printf '%s%s{Enter}%s{Enter}Y{Enter}' "$a" "$b" "$c"
    fi
  done >"$work/$name.keys"
}
script gensolve "${gensolve_cases[@]}"
script hypsolve "${hypsolve_cases[@]}"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

export ANGULON_DISPLAY=headless ANGULON_CLOCK="1994-02-03 09:05:07.49"
for solver in gensolve hypsolve; do
  commands=()
  for dir in "${bin_dirs[@]}"; do
    commands+=(--in "$work/$solver.keys" "$dir/$solver.agn" :: --in "$work/none.keys"
      "$dir/$solver.agn" ::)
  done
  timed=$("$bench_dir/spawn_timer" "$case_runs" "${commands[@]:0:${#commands[@]}-1}")
  tight=$(for ((i = 0; i < case_runs; i++)); do "$bench_dir/tight_draw" "$solver" 10000 2>/dev/null; done |
    awk '{print $1}' | median)
  echo "$timed" | awk -v t="$tight" -v s="$solver" -v dirs="${bin_dirs[*]}" '
    {cpu[NR] = $3}
    END {
      n = split(dirs, d, " ")
      for (i = 1; i <= n; i++) {
        c = (cpu[2 * i - 1] - cpu[2 * i]) / 10000
        printf "CPU per %s case: %.1f µs, tight C %.2f µs: %.2f×  (%s)\n", s, c, t, c / t, d[i]
      }
    }'
done

commands=(--in "$work/none.keys" /bin/true)
for dir in "${bin_dirs[@]}"; do
  commands+=(:: --in "$work/x.keys" "$dir/angulon" :: --in "$work/none.keys" "$dir/angulon")
done
"$bench_dir/spawn_timer" "$handover_runs" "${commands[@]}" | awk -v dirs="${bin_dirs[*]}" '
  {wall[NR] = $6}
  END {
    n = split(dirs, d, " ")
    for (i = 1; i <= n; i++) {
      h = (wall[2 * i] - wall[2 * i + 1]) / 1000
      printf "Hand-over, headless: %.3f ms, /bin/true %.3f ms: %.2f×  (%s)\n", h, wall[1] / 1000, h / (wall[1] / 1000), d[i]
    }
  }'
