#!/usr/bin/env bash
# ./run demo: the vessel analysis on the embedded phantom, then the Surface
# Bench validation on the synthetic reference data.
set -euo pipefail
build=$1
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
work="$build/demo"
mkdir -p "$work"

echo "=== Vessel analysis (ramulus demo) ==="
"$build/apps/ramulus/ramulus" demo --work "$work/vessels" "$@"

if [ -x "$root/scripts/surfacebench-demo.sh" ] && [ -x "$build/apps/surfacebench/surfacebench" ]; then
  echo
  echo "=== Surface reconstruction validation (surfacebench) ==="
  "$root/scripts/surfacebench-demo.sh" "$build"
fi
