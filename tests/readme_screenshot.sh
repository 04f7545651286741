#!/usr/bin/env bash
# The README's picture in the tree, docs/result-screen.png, is the one that
# scripts/screenshot makes with the programs of this build: byte for byte,
# or else (another zlib could pack the same picture otherwise) pixel for
# pixel, compared by ImageMagick.
#
#   readme_screenshot.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir=$1 bin=$2
committed=$source_dir/docs/result-screen.png
work=$(mktemp -d "${TMPDIR:-/tmp}/angulon-screenshot-XXXXXX")
trap 'rm -rf "$work"' EXIT
[[ -f $committed ]] || { echo "screenshot test: $committed is missing"; exit 1; }
"$source_dir/scripts/screenshot" "$bin" "$work/made.png"
cmp -s "$committed" "$work/made.png" && { echo "screenshot test: byte-identical"; exit 0; }
command -v compare >/dev/null ||
  { echo "screenshot test: the files differ and ImageMagick's compare is missing"; exit 1; }
# compare -metric AE counts the pixels that differ (on standard error); it
# exits 1 when they differ and 2 when it cannot read them.
status=0
differing=$(compare -metric AE "$committed" "$work/made.png" null: 2>&1) || status=$?
if ((status == 0)) && [[ $differing == 0 ]]; then
  echo "screenshot test: the same pixels (the files differ in their packing)"
  exit 0
fi
echo "screenshot test: docs/result-screen.png is not what scripts/screenshot makes" \
  "($differing pixels differ); run scripts/screenshot and commit the picture"
exit 1
