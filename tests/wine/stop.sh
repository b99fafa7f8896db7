#!/usr/bin/env bash
# Stops the persistent wineserver (and every Wine process) of the prefix $1.
prefix=$1
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
