#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metadata with the desktop tools; exits 77 (skipped)
# when neither tool is installed (scripts/setup installs both).
# Usage: validate-metadata.sh PACKAGING_DIR
set -euo pipefail
dir="$1"
ran=0
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$dir/com.brindlecamera.Lumora.desktop"
  ran=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$dir/com.brindlecamera.Lumora.metainfo.xml"
  ran=1
fi
[ "$ran" -eq 1 ] || { echo "desktop-file-validate and appstreamcli are not installed"; exit 77; }
echo "desktop entry and metadata valid"
