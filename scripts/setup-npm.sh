#!/usr/bin/env bash
# Installs the test-only npm packages (the "mrz" parser, an independent reader of machine-readable zones) into a
# folder, by default build/npm. Does nothing when npm is missing or the packages are already there.
set -euo pipefail
dir="${1:-$(dirname "$0")/../build/npm}"
command -v npm >/dev/null 2>&1 || exit 0
if [ ! -f "$dir/node_modules/mrz/package.json" ]; then
    mkdir -p "$dir"
    npm install --silent --no-audit --no-fund --prefix "$dir" mrz@5.0.2 >/dev/null
fi
