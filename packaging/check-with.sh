#!/bin/sh
# Runs a checker on a file and fails on any message it writes, also where
# its exit status would pass (groff's warnings, appstreamcli's pedantic
# notes). Exit 77 when the checker is not installed.
#
#   check-with.sh CHECKER [ARGUMENT...] FILE
command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed"; exit 77; }
out=$(LC_ALL=C.UTF-8 "$@" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || exit 1
case "$out" in
  "" | "✔ Validation was successful.") exit 0 ;;
  *) exit 1 ;;
esac
