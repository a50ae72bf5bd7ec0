#!/usr/bin/env bash
# Analyzes every segmentation of a folder with GNU parallel, one case per job:
#   analyze-folder.sh CASES RESULTS [JOBS]
# writes RESULTS/<case>/ for CASES/<case>.nii.gz (also .nii, .nrrd, .mha).
# Set RAMULUS to the tool's path if it is not on PATH.
set -euo pipefail
cases=$1
results=$2
jobs=${3:-$(nproc)}
ramulus=${RAMULUS:-$(command -v ramulus || echo "$(dirname "$0")/../../build/apps/ramulus/ramulus")}
mkdir -p "$results"
shopt -s nullglob
inputs=("$cases"/*.nii.gz "$cases"/*.nii "$cases"/*.nrrd "$cases"/*.mha)
if [ ${#inputs[@]} -eq 0 ]; then
  echo "no segmentations in $cases" >&2
  exit 1
fi
# {/..} is the file name without folder and without its last two extensions
# (GNU parallel --plus); a plain ".nii" or ".mha" case keeps its other dots.
parallel --plus --halt now,fail=1 -j "$jobs" \
  "$ramulus" analyze {} --out "$results"/{/..} --quiet ::: "${inputs[@]}"
