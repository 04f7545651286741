#!/usr/bin/env bash
# The bytes a pasted oblique case writes to the terminal: the keys from the
# welcome screen to case 07's result pasted at once into a tmux pane, against
# the same keys typed one by one and the changed cells' fewest
# (tests/real_client/terminal_paste.sh, which also checks that both end on
# the same screen). With several BIN_DIRs each is measured in turn, in the
# same run.
#
#   paste_bytes.sh BIN_DIR [OTHER_BIN_DIR...]
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
for dir in "$@"; do
  line=$("$here/../tests/real_client/terminal_paste.sh" "$dir" 2>&1 | grep -m1 'typed one by one')
  echo "$dir: ${line#*: }"
done
