#!/bin/sh
# lumora-cli, the quick front, must start without the network and XML libraries: a print file made
# by "lumora-cli prepare" would otherwise first pay for loading them. Its help still lists the
# commands of the full tool it hands over to.
cli="$1"
needed=$(readelf -d "$cli" | grep NEEDED) || { echo "cannot read $cli"; exit 1; }
if echo "$needed" | grep -Ei 'curl|xerces|expat|libssl|gnutls|icu'; then
  echo "lumora-cli needs the libraries above"
  exit 1
fi
help=$("$cli" help) || { echo "lumora-cli help failed"; exit 1; }
for command in prepare order price session config; do
  echo "$help" | grep -q "^  $command " || { echo "help lacks $command"; exit 1; }
done
