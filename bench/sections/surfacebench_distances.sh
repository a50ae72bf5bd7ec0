#!/usr/bin/env bash
# Report section: the Surface Bench distance stage (every reconstruction point
# to the closest point of the CT surface) and the .xyz reader, against
# CloudCompare's cloud-to-mesh distance (-C2M_DIST) on the same points and
# mesh: its own distance step ("[ComputeDistances] Time") and its whole
# process, on one core (taskset) and on all cores.
# usage: surfacebench_distances.sh BUILD_DIR OUT_MD QUICK(0|1)
#   QUICK=0: 200k and 2M points, 200k triangles, best of 3 (2 for 2M);
#   QUICK=1: 200k points, one run.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: surfacebench_distances.sh BUILD_DIR OUT_MD QUICK(0|1)" >&2; exit 2; }
build=$1 out=$2 quick=$3
bench="$build/bench/surfacebench/bench_surfacebench_distances"
[ -x "$bench" ] || { echo "surfacebench_distances.sh: $bench is not built" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sb-distances.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ "$quick" = 1 ]; then
  sizes="200000:1" ccRepeats=1
else
  sizes="200000:3 2000000:2" ccRepeats=2
fi
cells=317 # 2 * 317^2 = 200978 triangles
havecc=0
command -v CloudCompare >/dev/null 2>&1 && havecc=1
load=$(cut -d' ' -f1-3 /proc/loadavg)

# CloudCompare once; prints "distance-step whole-process" seconds.
cc_run() {
  local prefix=$1 dir=$2 start end log="$2/cc.log"
  start=$(date +%s.%N)
  QT_QPA_PLATFORM=offscreen $prefix CloudCompare -SILENT -AUTO_SAVE OFF -O "$dir/cloud_xyz.txt" -O "$dir/mesh.stl" \
    -C2M_DIST >"$log" 2>&1 || true
  end=$(date +%s.%N)
  local step
  step=$(sed -n 's/.*\[ComputeDistances\] Time: \([0-9.]*\) s.*/\1/p' "$log" | tail -1)
  echo "${step:-nan} $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
}
# Best of N CloudCompare runs: "step whole".
cc_best() {
  local prefix=$1 dir=$2 n=$3 bestStep=nan bestWhole=nan step whole
  for _ in $(seq "$n"); do
    read -r step whole < <(cc_run "$prefix" "$dir")
    bestStep=$(min "$bestStep" "$step")
    bestWhole=$(min "$bestWhole" "$whole")
  done
  echo "$bestStep $bestWhole"
}
# The smaller of two numbers, "nan" standing for none.
min() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "nan") print b; else if (b == "nan" || a + 0 <= b + 0) print a; else print b }'; }
add() { awk -v a="$1" -v b="$2" -v c="$3" 'BEGIN { print a + b + c }'; }
fmt() { if [ "$1" = nan ]; then echo "-"; else printf '%.3f' "$1"; fi; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "nan" || b + 0 <= 0) print "-"; else printf "%.2f", a / b }'; }
below1() { awk -v r="$1" 'BEGIN { print (r == "-" || r + 0 < 1) ? 1 : 0 }'; }

rows="" parseRows="" met=1 summary=""
for entry in $sizes; do
  points=${entry%%:*} repeats=${entry##*:}
  dir="$work/$points"
  mkdir -p "$dir"
  "$bench" --dir "$dir" --points "$points" --cells "$cells" --repeats "$repeats" >"$dir/ours.txt"
  get() { sed -n "s/^$1 //p" "$dir/ours.txt"; }
  ours1=$(get distance_1) oursAll=$(get distance_all) threads=$(get threads) same=$(get same)
  parseOp=$(get parse_operator) parseStream=$(get parse_stream) stl=$(get load_stl)
  label="$((points / 1000))k"
  parseRows+="| $label | $(fmt "$parseOp") | $(fmt "$parseStream") | $(ratio "$parseOp" "$parseStream")x |"$'\n'
  if [ "$havecc" = 1 ]; then
    read -r cc1 ccWhole1 < <(cc_best "taskset -c 0" "$dir" "$ccRepeats")
    read -r ccAll ccWholeAll < <(cc_best "" "$dir" "$ccRepeats")
    r1=$(ratio "$cc1" "$ours1") rAll=$(ratio "$ccAll" "$oursAll")
    rows+="| $label | 1 | $(fmt "$ours1") | $(fmt "$cc1") | **$r1** | $(fmt "$(add "$ours1" "$stl" "$parseStream")") | $(fmt "$ccWhole1") |"$'\n'
    rows+="| $label | $threads | $(fmt "$oursAll") | $(fmt "$ccAll") | **$rAll** | $(fmt "$(add "$oursAll" "$stl" "$parseStream")") | $(fmt "$ccWholeAll") |"$'\n'
    for r in "$r1" "$rAll"; do
      [ "$(below1 "$r")" = 1 ] && met=0
    done
    summary+=" $label: ${r1}x on one core, ${rAll}x on $threads threads;"
  else
    rows+="| $label | 1 | $(fmt "$ours1") | - | - | - | - |"$'\n'
    rows+="| $label | $threads | $(fmt "$oursAll") | - | - | - | - |"$'\n'
    met=0
  fi
  [ "$same" = 1 ] || summary+=" $label: distances DIFFER between thread counts;"
done

{
  echo "## Surface Bench distances against CloudCompare"
  echo
  echo "Distance of every reconstruction point to the closest point of a CT surface of 200,978 triangles (a wavy"
  echo "height field, points 0.5 mm around it), ours (\`squaredDistancesToSurface\`) against CloudCompare's"
  echo "\`-C2M_DIST\` on the same points and mesh: its own distance step (\"[ComputeDistances] Time\") and its whole"
  echo "process; ours \"whole\" is reading the .xyz, loading the STL and the distances. One core: ours with one"
  echo "thread, CloudCompare under \`taskset -c 0\`. Best of runs; ratio = CloudCompare / ours (above 1: we are faster)."
  echo "Machine load (1, 5, 15 min): $load."
  echo
  if [ "$havecc" = 1 ]; then
    echo "| points | threads | ours distances [s] | CloudCompare distance step [s] | ratio | ours whole [s] | CloudCompare whole [s] |"
    echo "|---:|---:|---:|---:|---:|---:|---:|"
  else
    echo "CloudCompare is not installed (Debian package cloudcompare, in BENCH_DEPS): no comparison."
    echo
    echo "| points | threads | ours distances [s] | CloudCompare distance step [s] | ratio | ours whole [s] | CloudCompare whole [s] |"
    echo "|---:|---:|---:|---:|---:|---:|---:|"
  fi
  printf '%s' "$rows"
  echo
  echo "Reading the .xyz (u v x y z) into records: \`operator>>\` (the former reader) against the streaming reader."
  echo
  echo "| points | operator>> [s] | streaming reader [s] | speed-up |"
  echo "|---:|---:|---:|---:|"
  printf '%s' "$parseRows"
  echo
  if [ "$met" = 1 ]; then
    echo "Aims: distances at least as fast as CloudCompare's distance step at every size, per thread and on all threads: met ($summary )."
  else
    echo "Aims: distances at least as fast as CloudCompare's distance step at every size, per thread and on all threads: **not met** ($summary )."
  fi
} >"$out"
