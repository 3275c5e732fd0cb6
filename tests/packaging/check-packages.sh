#!/usr/bin/env bash
# Makes the .deb and the .tar.gz with cpack and checks their contents: both carry the program
# folder, the desktop entry and the icon; only the .deb marks its program folder as a system package.
# Usage: check-packages.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$(mktemp -d "${TMPDIR:-/tmp}/lumora-cpack.XXXXXX")"
trap 'rm -rf "$out"' EXIT
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed"; exit 77; }
(cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out" >cpack.log 2>&1) || { cat "$out/cpack.log"; exit 1; }

deb=$(ls "$out"/*.deb)
tgz=$(ls "$out"/*.tar.gz)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$out/deb.txt"
tar -tzf "$tgz" | sed 's|^[^/]*/|/|' >"$out/tgz.txt"

failed=0
for f in /lib/lumora/Lumora /lib/lumora/UpdateLumora /lib/lumora/profile.ini \
         /share/applications/com.brindlecamera.Lumora.desktop \
         /share/icons/hicolor/scalable/apps/com.brindlecamera.Lumora.svg \
         /share/metainfo/com.brindlecamera.Lumora.metainfo.xml; do
  grep -qx "/usr$f" "$out/deb.txt" || { echo "FAIL: .deb lacks /usr$f"; failed=1; }
  grep -qx "$f" "$out/tgz.txt" || { echo "FAIL: .tar.gz lacks $f"; failed=1; }
done
grep -qx /usr/lib/lumora/system-package "$out/deb.txt" || { echo "FAIL: the .deb is not marked as a system package"; failed=1; }
if grep -q system-package "$out/tgz.txt"; then echo "FAIL: the tarball is marked as a system package"; failed=1; fi
[ "$failed" -eq 0 ] && echo "packages $(basename "$deb") and $(basename "$tgz") complete"
exit "$failed"
