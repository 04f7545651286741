#!/usr/bin/env bash
# Runs a Windows program under wine64, in the wine prefix of the Windows
# build's cache (made once, under a lock, so that tests started together do
# not each set up a prefix), with wine's own messages off. The prefix is
# ${ANGULON_WINE_PREFIX:-${ANGULON_WINDOWS_CACHE:-~/.cache/angulon-windows}/wine}.
#   wine_run.sh PROGRAM [ARGUMENTS...]
#   wine_run.sh --ready    (only makes the prefix and starts wine's server;
#                           fails when wine cannot run a program here)
#   wine_run.sh --stop     (ends the prefix's server and its programs)
set -euo pipefail
# Debian's wine64 package keeps its programs in /usr/lib/wine.
wine=${ANGULON_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
cache=${ANGULON_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/angulon-windows}
export WINEPREFIX=${ANGULON_WINE_PREFIX:-$cache/wine}
export WINEDEBUG=-all
# No desktop integration, no Mono or Gecko downloads.
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
if [[ ${1:-} == --stop ]]; then
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  exit 0
fi
mkdir -p "$(dirname "$WINEPREFIX")"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  (
    flock 9
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
      "$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
      "$wineserver" -w </dev/null >/dev/null 2>&1
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# The server stays up between programs for a minute: each start of wine
# is then quick. A server just started starts wine's own services with the
# first program it runs, and they live as long as the server, with that
# program's standard streams: a program of nothing's is run first, so that
# no test's output pipe is kept open after its program has ended. (Under the
# lock: a test started meanwhile waits until those services are up rather
# than start them with its own program and wait as long as they live.)
# (The lock's descriptor is closed for the server and the services, which
# would otherwise hold the lock as long as they live.)
(
  flock 9
  if "$wineserver" -p60 </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
if [[ ${1:-} == --ready ]]; then
  # Usable when a Windows program of wine's own runs and gives its status.
  status=0
  "$wine" cmd.exe /c exit 7 >/dev/null 2>&1 || status=$?
  [[ -f $WINEPREFIX/system.reg && $status == 7 ]]
  exit
fi
# Wine itself now and then (about once in a thousand starts on a busy
# machine) ends at once with status 1 before the program has started: no
# output, some 10 ms, where a program wine has started takes 40 ms at the
# least. Such a start, which cannot be the program's, is made again (its
# standard input is still unread), at most twice, and noted in
# $WINEPREFIX.restarts. SIGTERM and SIGHUP sent to this script go on to
# wine; SIGINT from a terminal's Ctrl-C reaches wine itself, which makes it
# the console's Ctrl-C, and only ends the wait here.
trap '[[ -n ${child:-} ]] && kill -TERM "$child" 2>/dev/null' TERM HUP
trap ':' INT
for attempt in 1 2 3; do
  started=$(date +%s%N)
  "$wine" "$@" <&0 &
  child=$!
  status=0
  wait "$child" || status=$?
  # (A signal that ended the wait: the child's own end is waited for.)
  while kill -0 "$child" 2>/dev/null; do wait "$child" || status=$?; done
  child=""
  elapsed_ms=$((($(date +%s%N) - started) / 1000000))
  if ((status != 1 || elapsed_ms >= 25 || attempt == 3)); then exit "$status"; fi
  echo "$(date -u +%FT%TZ) wine ended with status 1 after $elapsed_ms ms, before it started" \
    "$1; started again" >>"$WINEPREFIX.restarts"
done
