#!/usr/bin/env bash
# Report section: accuracy of `ramulus analyze` against phantom ground truth,
# side by side with the typical scikit-image/networkx peer pipeline, and the
# end-to-end time of both (bench/accuracy/evaluate.py).
# usage: accuracy.sh BUILD_DIR OUT_MD QUICK(0|1)
#   QUICK=0: 256^3, seeds 1, 2, 3; QUICK=1: 128^3, seed 1.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1
[ $# -eq 3 ] || { echo "usage: accuracy.sh BUILD_DIR OUT_MD QUICK(0|1)" >&2; exit 2; }
build=$1 out=$2 quick=$3
here=$(cd "$(dirname "$0")/.." && pwd)
ramulus="$build/apps/ramulus/ramulus"
[ -x "$ramulus" ] || { echo "accuracy.sh: $ramulus is not built" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/ramulus-accuracy.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ "$quick" = 1 ]; then
  size=128 seeds=1 repeats=2
else
  size=256 seeds=1,2,3 repeats=3
fi
/usr/bin/python3 "$here/accuracy/evaluate.py" --ramulus "$ramulus" --work "$work" \
  --json "$(dirname "$out")/accuracy.json" --markdown "$out" --size "$size" --seeds "$seeds" \
  --repeats "$repeats" --jobs 4
