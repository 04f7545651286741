#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks what it holds and
# what it depends on, installs it into a throwaway root with dpkg --root,
# runs the installed angulon (--version and a key script through all four
# program files), removes it again and checks that nothing of it is left.
# Lintian, where installed, must find no errors and no warnings; its
# informational findings are shown. Everything is made in a folder of the
# test's own: cpack stages from the build without building in it or writing
# to it, so the test runs beside the others.
#
#   test-package.sh BUILD_DIR        (exit 77: dpkg tools missing)
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "package test: $tool is missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/angulon-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

echo "package test: cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
# Its staging is not an install of the build, which would build there first
# and write the build's install_manifest.txt (another test may install from
# the build meanwhile): only the staging script runs.
! grep -q "Run preinstall target" "$work/cpack.log" || fail "cpack built in the build folder"
! grep -q "Install project: " "$work/cpack.log" ||
  fail "cpack installed the build (writing its install_manifest.txt)"
grep -q "Install script: .*/cpack_stage.cmake" "$work/cpack.log" || fail "cpack did not stage the package"
debs=("$work"/out/*.deb)
((${#debs[@]} == 1)) || fail "expected one .deb, found ${#debs[@]}"
deb=${debs[0]}

# What it holds.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
expected=(
  /usr/bin/angulon /usr/libexec/angulon/angulon /usr/libexec/angulon/angulon.agn
  /usr/share/applications/io.github.angulon.angulon.desktop
  /usr/share/metainfo/io.github.angulon.angulon.metainfo.xml
  /usr/share/man/man1/angulon.1.gz /usr/share/doc/angulon/copyright
  /usr/share/doc/angulon/changelog.gz /usr/share/doc/angulon/README.md
  /usr/share/doc/angulon/docs/result-screen.png /usr/share/lintian/overrides/angulon
)
for size in 16 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/angulon.png")
done
[[ -e "$build/bin/hypsolve.agn" ]] && expected+=(/usr/libexec/angulon/hypsolve.agn)
[[ -e "$build/bin/gensolve.agn" ]] && expected+=(/usr/libexec/angulon/gensolve.agn)
[[ -e "$build/bin/angulon-window.so" ]] && expected+=(/usr/libexec/angulon/angulon-window.so)
for file in "${expected[@]}"; do
  grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
done
grep -q '^/usr/bin/angulon -> \.\./libexec/angulon/angulon$' <(dpkg-deb -c "$deb" | awk '{print $6, $7, $8}' | sed 's|^\./|/|') ||
  fail "/usr/bin/angulon is not the symlink ../libexec/angulon/angulon"

# What it depends on: found by dpkg-shlibdeps from what the files link.
depends=$(dpkg-deb -f "$deb" Depends)
echo "package test: Depends: $depends"
wanted=(libc6)
[[ -e "$build/bin/angulon-window.so" ]] && wanted+=(libsdl2-2.0-0)
for package in "${wanted[@]}"; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done

# Installed into a root of its own. Its dependencies are the host's, which
# the empty package database of that root does not know of.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --log="$work/dpkg.log" --force-not-root --force-depends)
"${dpkg_root[@]}" -i "$deb" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg -i failed"; }
angulon=$root/usr/bin/angulon
[[ -x "$angulon" ]] || fail "$angulon is not installed"

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$angulon" --version)
echo "package test: installed angulon --version: $version"
[[ "$version" =~ ^ANGULON\ 2\.5\ \(Modern\ C\+\+\ Edition\ [0-9]+\.[0-9]+\.[0-9]+\)$ ]] ||
  fail "unexpected version line: $version"

# The launcher, the main menu, the right solver (Q back to the menu) and the
# oblique solver (a selection of 00 ends the package), its knowns menu saved.
if [[ -e "$root/usr/libexec/angulon/gensolve.agn" ]]; then
  status=0
  printf '%s' "x1q2{Shot $work/oblique.png}{Esc}{Esc}" |
    ANGULON_DISPLAY=headless ANGULON_CLOCK="1994-02-03 09:05:07.49" "$angulon" || status=$?
  ((status == 0)) || fail "the key script ended with status $status"
  [[ "$(head -c 8 "$work/oblique.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
    fail "no screen was saved from the installed programs"
fi

# Removed again: nothing of it may be left outside dpkg's own folder.
"${dpkg_root[@]}" --purge angulon >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg --purge failed"; }
left=$(cd "$root" && find . -mindepth 1 ! -path ./var ! -path ./var/lib ! -path ./var/lib/dpkg \
  ! -path './var/lib/dpkg/*')
[[ -z "$left" ]] || fail "left behind after removal: $left"
if ls "$root/var/lib/dpkg/info" | grep -q '^angulon\.'; then fail "dpkg still knows angulon"; fi
echo "package test: installed, run and removed without a trace"

if command -v lintian >/dev/null; then
  echo "package test: lintian"
  lintian --fail-on error,warning --display-info "$deb" || fail "lintian found errors or warnings"
fi
