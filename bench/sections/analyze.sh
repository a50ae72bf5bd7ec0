#!/usr/bin/env bash
# Report section: `ramulus analyze` at 512^3, the whole process and its
# stages. The phantom's segmentation as the tool writes it (many gzip members,
# read on all cores) and the same voxels as one gzip member (as ITK, nibabel
# and gzip write it, read serially); process wall time measured from outside
# (best and median of the runs), stage times from the tool's --times, peak
# memory from the kernel (wait4). Both inputs must give byte-identical outputs.
# usage: analyze.sh BUILD_DIR OUT_MD QUICK(0|1)
set -uo pipefail
build=$(cd "$1" && pwd) out=$2 quick=${3:-0}
tool="$build/apps/ramulus/ramulus"
python=/usr/bin/python3
size=512 repeats=5
[ "$quick" = 1 ] && size=256 repeats=2
work=$(mktemp -d "${TMPDIR:-/tmp}/ramulus-analyze.XXXXXX")
trap 'rm -rf "$work"' EXIT

{
  echo "## \`ramulus analyze\`: time and memory at ${size}^3"
  echo
  echo "\`ramulus analyze vessels.nii.gz --out DIR --quiet --times\` on the ${size}^3 phantom (\`ramulus phantom --size $size\`,"
  echo "8-bit), $repeats runs per input, in turns: the file as the tool writes it (independent 4 MB blocks, one"
  echo "gzip member each), the same voxels recompressed as one gzip member, as other programs write it, and the"
  echo "first again without the recovery of eroded vessel ends (the stage \"distance map\" holds both). The"
  echo "process's wall time is measured from outside; stage times are the tool's own (best run per stage);"
  echo "peak memory is the largest resident set of the process (the tool's per-stage peaks and the kernel's). Load at start: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
} > "$out"

if [ ! -x "$tool" ] || [ ! -x "$python" ]; then
  echo "ramulus or $python: not available." >> "$out"
  exit 0
fi
if ! "$tool" phantom --size "$size" --out "$work/phantom" --quiet 2> "$work/phantom.err"; then
  echo "ramulus phantom failed: $(head -1 "$work/phantom.err")" >> "$out"
  exit 0
fi
mkdir -p "$work/one"
gzip -dc "$work/phantom/vessels.nii.gz" | gzip -6 > "$work/one/vessels.nii.gz"

"$python" - "$tool" "$work" "$size" "$repeats" >> "$out" <<'PY'
import filecmp, os, statistics, subprocess, sys, time

tool, work, size, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
inputs = [("written by the tool (many members)", f"{work}/phantom/vessels.nii.gz", "many", []),
          ("one gzip member", f"{work}/one/vessels.nii.gz", "one", []),
          ("many members, `--no-tip-recovery`", f"{work}/phantom/vessels.nii.gz", "notips", ["--no-tip-recovery"])]

def run(path, folder, extra):
    """Wall seconds, peak RSS in KB and the --times table of one analyze run.
    The tool resets the kernel's high-water mark as each stage starts (for its
    per-stage peaks), so the peak is the largest of its stage peaks and of
    what wait4 reports."""
    start = time.perf_counter()
    # Run in the input's folder with the same name: the files that name
    # their source then match between the inputs.
    with open(f"{folder}.err", "w+") as errors:
        process = subprocess.Popen([tool, "analyze", os.path.basename(path), "--out", folder, "--quiet", "--times"]
                                   + extra, cwd=os.path.dirname(path), stdout=subprocess.PIPE, stderr=errors, text=True)
        output = process.stdout.read()
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        if status != 0:
            errors.seek(0)
            text = errors.read().strip()
            raise RuntimeError(text.splitlines()[0] if text else "failed")
    stages = {}
    for line in output.splitlines()[1:]:
        words = line.split()
        numbers = []
        while words and words[-1].replace(".", "", 1).isdigit() and len(numbers) < 2:
            numbers.insert(0, float(words.pop()))
        if words and numbers:
            stages[" ".join(words)] = numbers
    peak = max([usage.ru_maxrss] + [n[1] * 1024 for n in stages.values() if len(n) == 2])
    return seconds, stages, peak

results = {key: {"seconds": [], "stages": {}} for _, _, key, _ in inputs}
peaks = {key: 0 for _, _, key, _ in inputs}
try:
    for r in range(repeats):
        for _, path, key, extra in inputs:
            seconds, stages, peak = run(path, f"{work}/out-{key}", extra)
            results[key]["seconds"].append(seconds)
            peaks[key] = max(peaks[key], peak)
            for name, numbers in stages.items():
                results[key]["stages"].setdefault(name, []).append(numbers)
except (OSError, RuntimeError) as e:
    print(f"ramulus analyze failed: {e}")
    sys.exit(0)

same = all(filecmp.cmp(f"{work}/out-many/{f}", f"{work}/out-one/{f}", shallow=False)
           for f in sorted(os.listdir(f"{work}/out-many")))
voxels = size ** 3
names = list(results["many"]["stages"])
print("| input | process wall s (best) | median | " + " | ".join(names) + " | peak RSS MB | B per voxel |")
print("|---|---:|---:|" + "---:|" * len(names) + "---:|---:|")
for label, _, key, _ in inputs:
    res = results[key]
    cells = []
    for name in names:
        values = [n[0] for n in res["stages"].get(name, [])]
        cells.append(f"{min(values):.3f}" if values else "")
    print(f"| {label} | {min(res['seconds']):.2f} | {statistics.median(res['seconds']):.2f} | " + " | ".join(cells)
          + f" | {peaks[key] / 1024:.0f} | {peaks[key] * 1024 / voxels:.2f} |")
print()
print(f"Outputs of the two files byte-identical: {'yes' if same else '**no**'}. Load at the end: "
      f"{' '.join(open('/proc/loadavg').read().split()[:3])}.")
print()
best = min(results["many"]["seconds"])
per = peaks["many"] * 1024 / voxels
if size != 512:
    print(f"Aims: analyze at 512^3 below 3.5 s and 5 B per voxel: not measured in this quick run "
          f"({best:.2f} s, {per:.2f} B per voxel at {size}^3).")
else:
    time_ok = "met" if best < 3.5 else "**not met**"
    memory_ok = "met" if per < 5 else "**not met**"
    untipped = min(results["notips"]["seconds"])
    print(f"Aims: analyze at 512^3 below 3.5 s: {time_ok} ({best:.2f} s, best of {repeats}; "
          f"{untipped:.2f} s without the tip recovery); below 5 B per voxel of peak memory: {memory_ok} "
          f"({per:.2f} B per voxel).")
PY
