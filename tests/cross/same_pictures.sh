#!/usr/bin/env bash
# Runs the same random cases through the solvers of two builds (x86-64 and
# ARM64, the second under qemu-aarch64) on the headless back end and checks
# that every {Shot} picture is byte-identical.
#
#   same_pictures.sh NATIVE_BIN_DIR ARM64_BIN_DIR [CASES]
#
# SAME_PICTURES_RUNNER names what runs the second build's programs instead
# (the Windows build: tests/windows/wine_run.sh).
#
# The cases are drawn from a fixed seed over all 9 right and 19 oblique
# cases, with entries of realistic and of extreme sizes; each case runs in a
# process of its own (the solver started directly, so no hand-over is
# needed), its picture taken when the results are shown.
set -euo pipefail
native=$(realpath "$1") arm=$(realpath "$2") cases=${3:-560}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/native" "$work/arm64" "$work/keys"

awk -v cases="$cases" -v dir="$work/keys" 'BEGIN {
  srand(14)
  for (i = 0; i < cases; i++) {
    k = i % 28
    if (k < 9) { program = "hypsolve.agn"; keys = (k + 1); n = 2 }
    else { program = "gensolve.agn"; keys = sprintf("%02d", k - 8); n = 3 }
    for (j = 0; j < n; j++) keys = keys entry() "{Enter}"
    file = sprintf("%s/%04d.%s", dir, i, program)
    printf "%s{Shot %04d.png}", keys, i > file
    close(file)
  }
}
function entry(  r) {
  r = rand()
  if (r < 0.45) return sprintf("%.*f", int(rand() * 5), rand() * 180)    # an angle
  if (r < 0.9) return sprintf("%.*f", int(rand() * 4), 10 ^ (rand() * 6 - 2))  # a length
  if (r < 0.95) return sprintf("%.3fE%d", rand() * 9 + 1, int(rand() * 76) - 38)  # extreme
  return sprintf("89.99%d", int(rand() * 10))                        # near a right angle
}'

run() { # BIN_DIR OUT_DIR [EMULATOR...]
  local bin=$1 out=$2
  shift 2
  for keys in "$work"/keys/*; do
    local program=${keys##*/}
    program=${program#*.}
    (cd "$out" && ANGULON_DISPLAY=headless ANGULON_CLOCK="1994-02-03 09:05:07.49" \
      "$@" "$bin/$program" <"$keys" >/dev/null 2>&1) || true
  done
}
run "$native" "$work/native" &
read -r -a runner <<<"${SAME_PICTURES_RUNNER:-qemu-aarch64 -L /usr/aarch64-linux-gnu}"
run "$arm" "$work/arm64" "${runner[@]}"
wait

shots=$(find "$work/native" -name '*.png' | wc -l)
if ((shots < cases * 9 / 10)); then
  echo "only $shots of $cases cases gave a picture" >&2
  exit 1
fi
if ! diff -r "$work/native" "$work/arm64" >"$work/diff"; then
  echo "pictures differ:" >&2
  head -20 "$work/diff" >&2
  exit 1
fi
echo "same_pictures: $shots pictures of $cases cases identical on both builds"
