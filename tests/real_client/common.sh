# What the real-client scripts share, sourced by terminal.sh and window.sh:
# the argument, the check for the tools a script needs, its work folder
# (removed at the end unless ANGULON_TEST_KEEP=1 or a check failed), fail
# and the clock. The sourcing script sets `name` first and may define
# stop_clients, which the end runs before the work folder goes.
#
# After sourcing: real_client_start WORK_PREFIX "$@" sets bin and work.

now_ms() { date +%s%3N; }

fail() {
  echo "$name: FAILED: $*" >&2
  keep_work=1
  exit 1
}

# Skips the test (status 77) when one of the tools is missing.
skip_without() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$name: SKIPPED: $tool is not installed (scripts/setup --tests installs it)"
      exit 77
    fi
  done
}

real_client_end() {
  declare -F stop_clients >/dev/null && stop_clients
  if ((keep_work)); then
    echo "$name: what the test saw is kept in $work" >&2
  else
    rm -rf "$work"
  fi
}

real_client_start() {
  local prefix=$1
  shift
  if (($# != 1)); then
    echo "usage: $0 BIN_DIR" >&2
    exit 2
  fi
  bin=$(cd "$1" && pwd) || exit 2
  started_ms=$(now_ms)
  keep_work=${ANGULON_TEST_KEEP:-0}
  work=$(mktemp -d "${TMPDIR:-/tmp}/$prefix-XXXXXX") || exit 1
  trap real_client_end EXIT
  trap 'echo "$name: interrupted" >&2; exit 1' INT TERM HUP
}

real_client_passed() {
  local elapsed_ms=$(($(now_ms) - started_ms))
  echo "$name: passed in $((elapsed_ms / 1000)).$((elapsed_ms % 1000 / 100)) s"
  exit 0
}
