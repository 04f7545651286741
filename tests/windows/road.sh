#!/usr/bin/env bash
# The whole road through the four programs, with their hand-overs, on the
# headless back end of two builds (the native one and the Windows one under
# wine), each fed its key script from a file and from a pipe: every {Shot}
# picture, the exit status and standard error must be byte-identical in all
# four runs, for each of three ends (the farewell, a script used up in a
# solver, a malformed script in a solver).
#
#   road.sh NATIVE_BIN_DIR WINDOWS_BIN_DIR
set -euo pipefail
if [[ ! -x $1/angulon ]]; then
  echo "road: skipped: no native build's programs in $1"
  exit 77
fi
native=$(realpath "$1") windows=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap "rm -rf $work" EXIT

# Welcome, the main menu, a right case and back, an oblique case and back,
# twice, the clock moved on between.
round() {
  echo "{Shot menu$1.png}1{Shot right$1.png}13{Enter}4{Enter}{Shot solved$1.png}N{Enter}"
  echo "2{Shot oblique-menu$1.png}019{Enter}12{Enter}10{Enter}{Shot oblique$1.png}N{Enter}{Shot back$1.png}"
}
declare -A ends=([farewell]="q" [used-up]="2013{Enter}" [malformed]="1{Nonsense}")
declare -A statuses=([farewell]=0 [used-up]=3 [malformed]=2)
failed=0
for end in "${!ends[@]}"; do
  script=$work/$end.keys
  { echo "{Shot welcome.png}{Wait 3000}x"; round 1; echo "{Wait 61000}"; round 2; echo "${ends[$end]}"; } >"$script"
  for build in native windows; do
    for feed in file pipe; do
      out=$work/$end/$build-$feed
      mkdir -p "$out"
      if [[ $build == native ]]; then program=("$native/angulon"); else program=("$here/wine_run.sh" "$windows/angulon.exe"); fi
      status=0
      if [[ $feed == file ]]; then
        (cd "$out" && ANGULON_DISPLAY=headless ANGULON_CLOCK="1994-02-03 09:05:07.49" \
          "${program[@]}" <"$script" >stdout 2>stderr) || status=$?
      else
        (cd "$out" && cat "$script" | ANGULON_DISPLAY=headless ANGULON_CLOCK="1994-02-03 09:05:07.49" \
          "${program[@]}" >stdout 2>stderr) || status=$?
      fi
      echo "$status" >"$out/status"
    done
  done
  reference=$work/$end/native-file
  if [[ $(cat "$reference/status") != "${statuses[$end]}" ]]; then
    echo "road ($end): the native build ended with $(cat "$reference/status"), not ${statuses[$end]}" >&2
    failed=1
  fi
  shots=$(find "$reference" -name '*.png' | wc -l)
  if ((shots < 12)); then
    echo "road ($end): only $shots pictures" >&2
    failed=1
  fi
  for other in native-pipe windows-file windows-pipe; do
    if ! diff -r "$reference" "$work/$end/$other" >"$work/diff"; then
      echo "road ($end): $other differs from native-file:" >&2
      head -20 "$work/diff" >&2
      failed=1
    fi
  done
  echo "road ($end): $shots pictures, status $(cat "$reference/status"), the same in all four runs"
done
exit "$failed"
