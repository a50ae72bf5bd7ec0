#!/usr/bin/env bash
# Analyzes every segmentation of a folder with GNU parallel, one case per job:
#   analyze-folder.sh CASES RESULTS [JOBS] [OPTION...]
# For each image CASES/<case>.<ext> (.nii.gz, .nii, .nrrd, .nhdr, .mha, .mhd)
# runs `ramulus analyze` into RESULTS/<case>/; <case> is the whole file name
# without its image extension (case.E.mha -> case.E, scan.nii.gz -> scan).
# OPTIONs go to every `ramulus analyze` (e.g. --threshold 0.5 --no-clean).
# A failing case does not stop the others. At the end RESULTS/summary.tsv
# holds one row per case (case, status, exit code, trees, vessels, length in
# mm, message), the tool's output of each case is in RESULTS/logs/, and the
# failed cases are listed on standard error with their message.
# Exit status: 0 when every case succeeded, 1 when some failed, 2 for a usage
# error. Set RAMULUS to the tool's path if it is not on PATH.
set -uo pipefail
usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 2 ] || usage
cases=$1
results=$2
shift 2
jobs=$(nproc)
if [ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  jobs=$1
  shift
fi
options=("$@")
ramulus=${RAMULUS:-$(command -v ramulus || echo "$(cd "$(dirname "$0")" && pwd)/../../build/apps/ramulus/ramulus")}
[ -d "$cases" ] || { echo "analyze-folder.sh: no folder '$cases'" >&2; exit 2; }
[ -x "$ramulus" ] || { echo "analyze-folder.sh: ramulus not found (set RAMULUS)" >&2; exit 2; }
command -v parallel >/dev/null || { echo "analyze-folder.sh: GNU parallel is not installed" >&2; exit 2; }

# The case name: the file name without folder and image extension.
case_name() {
  local name
  name=$(basename "$1")
  case "$name" in
    *.nii.gz) echo "${name%.nii.gz}" ;;
    *) echo "${name%.*}" ;;
  esac
}

shopt -s nullglob
inputs=()
names=()
declare -A seen=()
for f in "$cases"/*.nii.gz "$cases"/*.nii "$cases"/*.nrrd "$cases"/*.nhdr "$cases"/*.mha "$cases"/*.mhd; do
  name=$(case_name "$f")
  if [ -n "${seen[$name]:-}" ]; then
    echo "analyze-folder.sh: '$f' and '${seen[$name]}' are both case '$name'; rename one" >&2
    exit 2
  fi
  seen[$name]=$f
  inputs+=("$f")
  names+=("$name")
done
if [ ${#inputs[@]} -eq 0 ]; then
  echo "analyze-folder.sh: no segmentations in '$cases'" >&2
  exit 2
fi
mkdir -p "$results/logs" || exit 2

# One case: the tool's standard output and error go to RESULTS/logs/<case>.out
# and .err, its exit code to .code. Never fails, so that parallel goes on.
run_case() {
  local ramulus=$1 results=$2 input=$3 name=$4
  shift 4
  "$ramulus" analyze "$input" --out "$results/$name" "$@" \
    > "$results/logs/$name.out" 2> "$results/logs/$name.err"
  echo $? > "$results/logs/$name.code"
  return 0
}
export -f run_case
parallel --will-cite --halt never -j "$jobs" --link -q \
  run_case "$ramulus" "$results" {1} {2} "${options[@]}" ::: "${inputs[@]}" ::: "${names[@]}"

# The summary table, cases in name order.
summary="$results/summary.tsv"
printf 'case\tstatus\texit_code\ttrees\tvessels\tlength_mm\tmessage\n' > "$summary"
failed=0
while IFS= read -r name; do
  log="$results/logs/$name"
  code=$(cat "$log.code" 2>/dev/null || echo "none")
  # "forest: N trees, V vessels extracted, K after ..., total centre-line length L mm"
  forest=$(grep -m1 '^forest:' "$log.out" 2>/dev/null)
  trees=$(sed -n 's/^forest: \([0-9]*\) trees.*/\1/p' <<< "$forest")
  vessels=$(sed -n 's/.* \([0-9]*\) after .*/\1/p' <<< "$forest")
  length=$(sed -n 's/.*total centre-line length \([0-9.e+-]*\) mm.*/\1/p' <<< "$forest")
  message=$(tail -n 1 "$log.err" 2>/dev/null | tr '\t' ' ')
  if [ "$code" = 0 ]; then
    status=ok
    message=
  else
    status=failed
    failed=$((failed + 1))
    [ -n "$message" ] || message="exit code $code"
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$status" "$code" "$trees" "$vessels" "$length" "$message" \
    >> "$summary"
done < <(printf '%s\n' "${names[@]}" | sort)

echo "$(( ${#names[@]} - failed )) of ${#names[@]} cases analyzed; summary in $summary"
if [ $failed -ne 0 ]; then
  echo "failed cases:" >&2
  awk -F'\t' 'NR > 1 && $2 == "failed" { print "  " $1 ": " $7 }' "$summary" >&2
  exit 1
fi
exit 0
