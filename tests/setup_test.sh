#!/usr/bin/env bash
# scripts/setup against a stand-in system: the commands that change the
# system (sudo, apt-get, dpkg, tee, mount) are stubs on PATH that record
# their calls in the log beside setup's own output, dpkg and dpkg-query
# tell of a system without the packages and without arm64, and
# ANGULON_SETUP_ROOT holds apt's sources (deb only) and a binfmt_misc
# folder not mounted.
#
# --dry-run prints the plan, each change with its command, and changes
# nothing; a real run says each change before its command runs; on a system
# where all is there, setup changes nothing.
#
#   setup_test.sh SOURCE_DIR
set -euo pipefail
setup=$1/scripts/setup
work=$(mktemp -d "${TMPDIR:-/tmp}/angulon-setup-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "setup test: $*" >&2; exit 1; }

mkdir -p "$work/stubs"
log=$work/log
stub() { # NAME BODY: a command that records its call, then runs BODY
  printf '#!/bin/bash\necho "RAN: %s $*" >>"%s"\n%s\n' "$1" "$log" "$2" >"$work/stubs/$1"
  chmod +x "$work/stubs/$1"
}
stub sudo 'exec "$@"'
stub tee 'cat >/dev/null'
stub mount ''
stub dpkg '[[ $1 == --print-foreign-architectures ]] && printf "%s" "${STUB_ARCHES:-}"; exit 0'
# (dpkg-query only reads, and is not recorded.)
printf '#!/bin/bash\n[[ -n ${STUB_INSTALLED:-} ]] && printf "install ok installed"; exit 0\n' \
  >"$work/stubs/dpkg-query"
chmod +x "$work/stubs/dpkg-query"
# A simulated install upgrades libc6; anything else is a change.
stub apt-get 'if [[ " $* " == *" -s "* ]]; then
  echo "Inst libc6 [2.36-9+deb12u4] (2.36-9+deb12u10 Debian:12.11/stable [amd64])"
  echo "Inst cmake (3.25.1-1 Debian:12.11/stable [amd64])"
fi'

fresh_system() { # the stand-in system before setup
  rm -rf "$work/root"
  mkdir -p "$work/root/etc/apt/sources.list.d" "$work/root/proc/sys/fs/binfmt_misc"
  printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm\n' \
    >"$work/root/etc/apt/sources.list.d/debian.sources"
}
run_setup() { # ARGUMENT...: setup's output and the stubs' calls, in order, in the log
  : >"$log"
  status=0
  PATH=$work/stubs:$PATH ANGULON_SETUP_ROOT=$work/root "$setup" "$@" >>"$log" 2>&1 || status=$?
  ((status == 0)) || { cat "$log"; fail "setup $* ended with status $status"; }
}
changing_calls() { # the calls of the stubs that change the system
  grep '^RAN: ' "$log" | grep -v -e '^RAN: dpkg --print-foreign-architectures' \
    -e '^RAN: apt-get install -s ' || true
}
line_of() { grep -n -F -- "$1" "$log" | head -1 | cut -d: -f1; }

# The plan, one line for each change: text, then the command it runs.
planned=(
  "add deb-src beside deb in /etc/apt/sources.list.d/debian.sources (sed -i)|"
  "add the arm64 architecture to dpkg (dpkg --add-architecture arm64)|RAN: dpkg --add-architecture arm64"
  "refresh apt's package lists (apt-get update)|RAN: apt-get update"
  "install cmake g++ |RAN: apt-get install -y -q --no-install-recommends --no-upgrade cmake g++"
  "mount binfmt_misc on /proc/sys/fs/binfmt_misc (mount -t binfmt_misc)|RAN: mount -t binfmt_misc"
  "register /usr/bin/qemu-aarch64 for aarch64 program files|RAN: tee $work/root/proc/sys/fs/binfmt_misc/register"
)

fresh_system
cp -a "$work/root" "$work/before"
run_setup --tests --dry-run
for entry in "${planned[@]}"; do
  grep -qF -- "setup:   - ${entry%%|*}" "$log" || { cat "$log"; fail "the plan lacks: ${entry%%|*}"; }
done
for package in libmpfr-dev:arm64 qemu-user lintian chromium; do
  grep -q "setup:   - install .* $package " "$log" || { cat "$log"; fail "the plan does not install $package"; }
done
grep -qF "libc6 (2.36-9+deb12u4 -> 2.36-9+deb12u10)" "$log" ||
  { cat "$log"; fail "the plan does not name the upgrade apt would make"; }
grep -qx "setup: --dry-run: nothing changed" "$log" || { cat "$log"; fail "no word that nothing changed"; }
[[ -z "$(changing_calls)" ]] || { cat "$log"; fail "--dry-run ran: $(changing_calls)"; }
diff -r "$work/before" "$work/root" >/dev/null || fail "--dry-run changed the system's files"

# A real run: each change said before its command runs.
run_setup --tests
for entry in "${planned[@]}"; do
  said=$(line_of "setup: ${entry%%|*}")
  [[ -n $said ]] || { cat "$log"; fail "the run does not say: ${entry%%|*}"; }
  command=${entry#*|}
  [[ -n $command ]] || continue
  ran=$(line_of "$command")
  [[ -n $ran ]] || { cat "$log"; fail "the run did not run: $command"; }
  ((said < ran)) || { cat "$log"; fail "'$command' ran before it was said"; }
done
grep -qx 'Types: deb deb-src' "$work/root/etc/apt/sources.list.d/debian.sources" ||
  fail "deb-src was not added"

# All there already: nothing to change, nothing run.
run_setup_installed() { STUB_INSTALLED=1 STUB_ARCHES=arm64 run_setup "$@"; }
touch "$work/root/proc/sys/fs/binfmt_misc/qemu-aarch64"
for arguments in "--tests" "--tests --dry-run" "" "--web"; do
  # shellcheck disable=SC2086
  run_setup_installed $arguments
  grep -qx "setup: nothing to change: all needed packages are installed" "$log" ||
    { cat "$log"; fail "setup $arguments on a system with all there planned changes"; }
  [[ -z "$(changing_calls)" ]] || { cat "$log"; fail "setup $arguments ran: $(changing_calls)"; }
done
echo "setup test: the plan printed, nothing changed by --dry-run, each change said before it is made"
