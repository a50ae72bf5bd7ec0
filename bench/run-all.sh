#!/usr/bin/env bash
# Runs every benchmark of the project and (re)writes bench/RESULTS.md:
#  - the module benchmarks (bench_conversion, bench_skeleton, bench_extraction,
#    bench_postprocessing, bench_territory, bench_surfacebench) with their
#    peers (scikit-image, scipy's cKDTree, CloudCompare);
#  - the pipeline benchmark (bench/pipeline/pipeline.py): `ramulus phantom`,
#    `ramulus analyze --times` and `ramulus territories --times` on phantoms of
#    128^3 to 512^3 with scikit-image's skeletonize and cKDTree on the same data;
#  - the report sections (bench/sections/NAME.sh): each is called as
#    `NAME.sh BUILD_DIR OUT_MD QUICK(0|1)` and writes one Markdown section of
#    its own measurements (ours and the peer's, same run, same data) to OUT_MD.
# A benchmark that is not built, fails or times out, and a peer whose package
# is missing, shows as "not available" in the table; the run goes on.
#
# usage: bench/run-all.sh BUILD_DIR [--quick] [--sizes 128,256,...] [--out FILE]
#                                   [--no-modules] [--no-pipeline] [--only LIST]
#   --quick        128^3 and 256^3 only, short module runs; writes the table
#                  into BUILD_DIR/bench-results/RESULTS.md unless --out is given
#   --sizes LIST   phantom sizes of the pipeline benchmark
#   --out FILE     where the table goes (default bench/RESULTS.md)
#   --only LIST    only these report sections (comma-separated names of
#                  bench/sections/*.sh), no module or pipeline run; writes into
#                  BUILD_DIR/bench-results/RESULTS.md unless --out is given
# Logs and raw figures: BUILD_DIR/bench-results/. A full run took under 8
# minutes on a 15-core machine (almost everything runs on one thread, so not
# much longer on 2 cores); the work folders need about 1 GB in /tmp.
set -uo pipefail
export PYTHONDONTWRITEBYTECODE=1

here=$(cd "$(dirname "$0")" && pwd)
usage() { sed -n '15,23p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 1 ] || usage
build=$(cd "$1" 2>/dev/null && pwd) || { echo "run-all.sh: no build folder '$1'" >&2; exit 2; }
shift

quick=0 sizes="" out="" modules=1 pipeline=1 only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --sizes) [ $# -ge 2 ] || usage; sizes=$2; shift ;;
    --out) [ $# -ge 2 ] || usage; out=$2; shift ;;
    --no-modules) modules=0 ;;
    --no-pipeline) pipeline=0 ;;
    --only) [ $# -ge 2 ] || usage; only=$2; modules=0; pipeline=0; shift ;;
    *) usage ;;
  esac
  shift
done
if [ -z "$sizes" ]; then
  if [ $quick -eq 1 ]; then sizes=128,256; else sizes=128,256,384,512; fi
fi
results="$build/bench-results"
if [ -z "$out" ]; then
  if [ $quick -eq 1 ] || [ -n "$only" ]; then out="$results/RESULTS.md"; else out="$here/RESULTS.md"; fi
fi
mkdir -p "$results"
rm -f "$results"/*.log "$results"/modules.tsv "$results"/pipeline.json
rm -rf "$results/sections"
mkdir -p "$results/sections"
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3 || true)
if [ -z "$python" ]; then
  echo "run-all.sh: python3 is needed to run the pipeline benchmark and write the table" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/ramulus-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
started=$(date +%s)
cat /proc/loadavg > "$results/load-start.txt" 2>/dev/null || true

# One module benchmark: NAME PATH TIMEOUT [ARGS...]; appends
# name, status, seconds, peak RSS (KB) to modules.tsv.
run_module() {
  local name=$1 binary=$2 limit=${RAMULUS_BENCH_TIMEOUT:-$3}; shift 3
  local log="$results/$name.log"
  if [ ! -x "$binary" ]; then
    printf '%s\tnot built\t\t\n' "$name" >> "$results/modules.tsv"
    echo "== $name: not built"
    return
  fi
  echo "== $name $*"
  local t0 status peak="" rusage="$results/$name.rusage"
  t0=$(date +%s.%N)
  if [ -x /usr/bin/time ]; then
    timeout --kill-after=10 "$limit" /usr/bin/time -f '%M' -o "$rusage" "$binary" "$@" > "$log" 2>&1
    status=$?
    peak=$(tail -n 1 "$rusage" 2>/dev/null | grep -E '^[0-9]+$' || true)
    rm -f "$rusage"
  else
    timeout --kill-after=10 "$limit" "$binary" "$@" > "$log" 2>&1
    status=$?
  fi
  local seconds
  seconds=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  local verdict=ok
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then verdict="timed out after ${limit}s"
  elif [ $status -ne 0 ]; then verdict="failed (exit status $status)"; fi
  printf '%s\t%s\t%s\t%s\n' "$name" "$verdict" "$seconds" "$peak" >> "$results/modules.tsv"
  echo "   $verdict in ${seconds}s"
}

if [ $modules -eq 1 ]; then
  b="$build/bench"
  if [ $quick -eq 1 ]; then
    run_module bench_conversion "$b/volume/bench_conversion" 300
    run_module bench_postprocessing "$b/postprocessing/bench_postprocessing" 300 --benchmark_min_time=0.1
    run_module bench_extraction "$b/extraction/bench_extraction" 300 --benchmark_min_time=0.1
    RAMULUS_BENCH_SIZES=128,256 run_module bench_skeleton "$b/skeleton/bench_skeleton" 300
    run_module bench_territory "$b/territory/bench_territory" 300 --sizes 128 --samples 10000
    run_module bench_surfacebench "$b/surfacebench/bench_surfacebench" 300 --quick
  else
    # At least a second per case: a single timed conversion would be dominated
    # by the first touch of its freshly allocated target, which is slow on
    # virtual machines.
    run_module bench_conversion "$b/volume/bench_conversion" 600 --benchmark_min_time=1
    run_module bench_postprocessing "$b/postprocessing/bench_postprocessing" 600
    run_module bench_extraction "$b/extraction/bench_extraction" 600
    run_module bench_skeleton "$b/skeleton/bench_skeleton" 900
    # cKDTree answers a contiguous run of 2 million tissue voxels per case
    # (its rate per voxel is compared), which keeps the run short.
    run_module bench_territory "$b/territory/bench_territory" 900 --peer-queries 2000000
    run_module bench_surfacebench "$b/surfacebench/bench_surfacebench" 900
  fi
fi

if [ $pipeline -eq 1 ]; then
  ramulus="$build/apps/ramulus/ramulus"
  echo "== pipeline $sizes"
  if [ -x "$ramulus" ]; then
    "$python" "$here/pipeline/pipeline.py" --ramulus "$ramulus" --work "$work/pipeline" \
      --json "$results/pipeline.json" --sizes "$sizes" 2>&1 | tee "$results/pipeline.log"
    status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || echo "   pipeline benchmark failed (exit status $status); partial figures kept"
    rm -rf "$work/pipeline"
  else
    echo "   ramulus is not built"
    echo '{"sizes": [], "error": "not available (ramulus not built)"}' > "$results/pipeline.json"
  fi
fi

# Report sections: every bench/sections/NAME.sh, or those named by --only.
for script in "$here"/sections/*.sh; do
  [ -f "$script" ] || continue
  name=$(basename "$script" .sh)
  if [ -n "$only" ] && [[ ",$only," != *",$name,"* ]]; then continue; fi
  echo "== section $name"
  section_log="$results/section-$name.log"
  t0=$(date +%s)
  timeout --kill-after=10 "${RAMULUS_SECTION_TIMEOUT:-2400}" \
    bash "$script" "$build" "$results/sections/$name.md" "$quick" > "$section_log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    echo "   failed (exit status $status), see $section_log"
    printf '## %s\n\nnot available (the section failed with exit status %d; see its log)\n' \
      "$name" "$status" > "$results/sections/$name.md"
  else
    echo "   ok in $(( $(date +%s) - t0 ))s"
  fi
done

cat /proc/loadavg > "$results/load-end.txt" 2>/dev/null || true
elapsed=$(( $(date +%s) - started ))
quick_flag=()
[ $quick -eq 1 ] && quick_flag=(--quick)
"$python" "$here/pipeline/write_results.py" --build "$build" --results "$results" --out "$out" \
  --elapsed "$elapsed" "${quick_flag[@]}" || exit 1
echo "wrote $out (run took ${elapsed}s)"
