#!/usr/bin/env bash
# The picture comparison of tests/cross/same_pictures.sh between the native
# build and the Windows build, whose solvers run under wine
# (tests/windows/wine_solver.sh).
#   same_pictures.sh NATIVE_BIN_DIR WINDOWS_BIN_DIR [CASES]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ ! -x $1/gensolve.agn ]]; then
  echo "same_pictures: skipped: no native build's programs in $1"
  exit 77
fi
SAME_PICTURES_RUNNER=$here/wine_solver.sh exec "$here/../cross/same_pictures.sh" "$@"
