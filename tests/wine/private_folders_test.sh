#!/usr/bin/env bash
# private_folders_test.sh PREFIX: the prefix's user folders (the Desktop above all) belong to it alone.
# Wine links them to the host's home, shared by every prefix on the machine; a shortcut a test makes
# there is then seen, and swept away, by tests running in other prefixes at the same time.
set -euo pipefail
prefix=$1
"$(dirname "$0")/prefix.sh" "$prefix"
status=0
for folder in "$prefix"/drive_c/users/*/*; do
  if [ -L "$folder" ]; then
    echo "shared outside the prefix: $folder -> $(readlink "$folder")"
    status=1
  fi
done
for desktop in "$prefix"/drive_c/users/*/Desktop; do
  [ -d "$desktop" ] || { echo "no desktop folder: $desktop"; status=1; }
done
exit $status
