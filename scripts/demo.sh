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
  echo
  echo "To see the same validation in the workbench window, start the host with the plug-in:"
  echo "  ./run workbench --reference \"$build/surfacebench-demo/reference\" --reconstruction \"$build/surfacebench-demo/reconstructions\""
  echo "then press \"Run Validation\" (add --run to press it automatically; on a machine without a display,"
  echo "prefix the command with xvfb-run -a)."
fi
