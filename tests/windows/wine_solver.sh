#!/usr/bin/env bash
# Runs one solver case of the picture comparison under wine
# (tests/windows/wine_run.sh), its key script on standard input. On a busy
# machine wine itself now and then fails to start a program; a run that ends
# with none of the package's own statuses (0, 1, 2, 3, 130) is run once more
# with the same keys.
#   wine_solver.sh PROGRAM < KEYS
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
keys=$(mktemp)
trap 'rm -f "$keys"' EXIT
cat >"$keys"
status=0
for attempt in 1 2; do
  status=0
  "$here/wine_run.sh" "$@" <"$keys" || status=$?
  case $status in
    0 | 1 | 2 | 3 | 130) exit "$status" ;;
  esac
  echo "wine_solver: $1 ended with status $status (attempt $attempt)" >&2
done
exit "$status"
