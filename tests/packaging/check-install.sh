#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree: the program folder with both
# programs and profile.ini, the `lumora` command, the desktop entry, the icon and the metadata.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/lumora-install.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
fail() { echo "FAIL: $*"; failed=1; }
for f in lib/lumora/Lumora lib/lumora/UpdateLumora bin/lumora; do
  [ -x "$prefix/$f" ] || fail "$f is missing or not executable"
done
for f in lib/lumora/profile.ini \
         share/applications/com.brindlecamera.Lumora.desktop \
         share/icons/hicolor/scalable/apps/com.brindlecamera.Lumora.svg \
         share/metainfo/com.brindlecamera.Lumora.metainfo.xml; do
  [ -s "$prefix/$f" ] || fail "$f is missing or empty"
done
[ "$(readlink "$prefix/bin/lumora")" = "../lib/lumora/Lumora" ] || fail "bin/lumora does not lead to the program folder"
# A plain install is the customer's own: it may update itself.
[ ! -e "$prefix/lib/lumora/system-package" ] || fail "a plain install is marked as a system package"
grep -q '^CheckForUpdates=1' "$prefix/lib/lumora/profile.ini" || fail "profile.ini does not name CheckForUpdates"
grep -q '^Icon=com.brindlecamera.Lumora$' "$prefix/share/applications/com.brindlecamera.Lumora.desktop" ||
  fail "the desktop entry does not name our icon"
# The installed relauncher runs on its own (wrong argument count: nothing to do, exit 0).
"$prefix/lib/lumora/UpdateLumora" || fail "the installed UpdateLumora did not run"
# It links none of Lumora's libraries (they are static, so no lumora_ name may appear among its needs).
if ldd "$prefix/lib/lumora/UpdateLumora" | grep -qi lumora; then fail "UpdateLumora needs a Lumora library"; fi

[ "$failed" -eq 0 ] && echo "installed tree complete"
exit "$failed"
