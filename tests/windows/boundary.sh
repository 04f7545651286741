#!/usr/bin/env bash
# The Windows program folder as it ships: the four programs and the window
# module need no DLL but Windows' own (the C and C++ runtimes, the threads
# library, SDL2, MPFR, GMP and zlib are linked in), and the module exports
# its one C entry point (window_abi.h) and nothing else.
#   boundary.sh WINDOWS_BIN_DIR
set -euo pipefail
bin=$1
objdump=x86_64-w64-mingw32-objdump
# Windows' own DLLs that the programs and SDL2 use.
system='^(KERNEL32|msvcrt|USER32|GDI32|ADVAPI32|IMM32|ole32|OLEAUT32|SHELL32|VERSION|WINMM|SETUPAPI|CFGMGR32)\.dll$'
failed=0
for file in angulon.exe angulon.agn hypsolve.agn gensolve.agn angulon-window.dll; do
  [[ -f $bin/$file ]] || { echo "boundary: $file is missing" >&2; failed=1; continue; }
  while read -r dll; do
    if ! [[ $dll =~ $system ]]; then
      echo "boundary: $file needs $dll" >&2
      failed=1
    fi
  done < <("$objdump" -p "$bin/$file" | sed -n 's/^\tDLL Name: //p')
done
exports=$("$objdump" -p "$bin/angulon-window.dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\t\[ *[0-9]*\] //p')
if [[ $exports != angulonWindowCalls ]]; then
  echo "boundary: angulon-window.dll exports: $exports" >&2
  failed=1
fi
if ((failed == 0)); then echo "boundary: only Windows' DLLs; the module exports angulonWindowCalls alone"; fi
exit "$failed"
