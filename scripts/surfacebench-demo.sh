#!/usr/bin/env bash
# Surface Bench demo: generates the synthetic reference data set below the
# build folder, runs the headless validation on it (saving the triangulated
# reconstructions) and tells where the result files are.
#   scripts/surfacebench-demo.sh <build folder>
set -euo pipefail
BUILD=${1:?usage: surfacebench-demo.sh <build folder>}
BUILD=$(cd "$BUILD" && pwd)
GENERATOR="$BUILD/tools/sbdata/sbdata"
RUNNER="$BUILD/apps/surfacebench/surfacebench"
for tool in "$GENERATOR" "$RUNNER"; do
  if [ ! -x "$tool" ]; then
    echo "surfacebench-demo: $tool is missing; build the project first (./run build)" >&2
    exit 1
  fi
done
DATA="$BUILD/surfacebench-demo"
rm -rf "$DATA"
echo "== Generating the synthetic reference data set in $DATA"
"$GENERATOR" "$DATA"
echo
echo "== Validating (surfacebench --save-surfaces $DATA/reference $DATA/reconstructions)"
"$RUNNER" --save-surfaces "$DATA/reference" "$DATA/reconstructions"
echo
echo "== Result files"
find "$DATA/reference" \( -name 'results_*.csv' -o -name '*_SURFACE.stl' \) | sort
