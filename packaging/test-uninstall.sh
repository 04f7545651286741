#!/usr/bin/env bash
# Installs a build into throwaway prefixes and uninstalls it again
# (cmake --build BUILD --target uninstall): each prefix must be as it was,
# its own folders and files kept, every folder the install made gone. The
# first prefix holds folders and files of its own and is installed into
# twice; the second does not exist yet and is installed into with DESTDIR.
# Also checks that lintian's overrides, the Debian package's alone, are
# not installed.
#
#   test-uninstall.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/angulon-uninstall-XXXXXX")
fail() { echo "uninstall test: $*" >&2; exit 1; }

# The build's own record of an install, kept and put back.
kept=(install_manifest.txt packaging/install_folders.txt)
mkdir -p "$work/kept/packaging"
for file in "${kept[@]}"; do
  if [[ -e $build/$file ]]; then cp -p "$build/$file" "$work/kept/$file"; fi
done
restore() {
  for file in "${kept[@]}"; do
    rm -f "$build/$file"
    if [[ -e $work/kept/$file ]]; then cp -p "$work/kept/$file" "$build/$file"; fi
  done
  rm -rf "$work"
}
trap restore EXIT

tree() { # FOLDER: every entry with its type, size and mode
  if [[ -e $1 ]]; then (cd "$1" && find . -printf '%y %s %m %p\n' | sort); fi
}
check_installed() { # ROOT_OF_PREFIX
  [[ -x $1/libexec/angulon/angulon && -L $1/bin/angulon ]] || fail "nothing installed into $1"
  [[ -e $1/share/doc/angulon/docs/result-screen.png ]] || fail "the README's picture is not installed"
  [[ ! -e $1/share/lintian ]] || fail "lintian's overrides are installed outside the Debian package"
}
uninstall() { # (DESTDIR as the install had it)
  cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log"; fail "the uninstall failed"; }
}

prefix=$work/prefix
mkdir -p "$prefix/bin" "$prefix/share/man" "$prefix/share/doc/other" \
  "$prefix/share/icons/hicolor/48x48/apps" "$prefix/libexec"
echo notes >"$prefix/share/doc/other/notes"
echo icon >"$prefix/share/icons/hicolor/48x48/apps/other.png"
before=$(tree "$prefix")
for time in 1 2; do
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "the install failed"; }
done
check_installed "$prefix"
uninstall
after=$(tree "$prefix")
[[ "$after" == "$before" ]] || fail "the prefix is not as before:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"

DESTDIR=$work/root cmake --install "$build" --prefix /usr/local >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "the install with DESTDIR failed"; }
check_installed "$work/root/usr/local"
DESTDIR=$work/root uninstall
[[ ! -e $work/root ]] || fail "left behind after the uninstall:"$'\n'"$(tree "$work/root")"
echo "uninstall test: both prefixes as before"
