#!/usr/bin/env bash
# Report section: the tool's image files. bench_imagefile reads a phantom's
# 8-bit segmentation and tissue mask in their stored type against ITK's reader
# converting to float (how the tool read before), and writes them as .nii.gz
# with parallel gzip members against ITK's NIfTI writer (how it wrote before);
# every file is read back by ITK, by our reader and here by nibabel, voxel for
# voxel. The time and memory of `ramulus analyze` as a whole: analyze.sh.
# usage: toolio.sh BUILD_DIR OUT_MD QUICK(0|1)
set -uo pipefail
build=$1 out=$2 quick=${3:-0}
bench="$build/bench/apps/ramulus/bench_imagefile"
python=/usr/bin/python3
size=512 repeats=3
[ "$quick" = 1 ] && size=256 repeats=1
work=$(mktemp -d "${TMPDIR:-/tmp}/ramulus-toolio.XXXXXX")
trap 'rm -rf "$work"' EXIT

{
  echo "## Image files of the vessel tool"
  echo
  echo "Reading and writing the ${size}^3 phantom's 8-bit vessel segmentation and tissue mask (.nii.gz):"
  echo "our reader in the stored type against ITK's reader converting to float, our writer (independent"
  echo "4 MB blocks compressed as gzip members in parallel, zlib level 6) against ITK's NIfTI writer; best of"
  echo "$repeats, same data, same run. Load at start: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
} > "$out"

if [ ! -x "$bench" ]; then
  echo "bench_imagefile: not available (not built)." >> "$out"
  exit 0
fi
if ! "$bench" "$work" "$size" "$repeats" > "$work/figures.tsv" 2> "$work/bench.err"; then
  echo "bench_imagefile failed: $(head -1 "$work/bench.err")" >> "$out"
fi
# nibabel opens every file written, and sees the same voxels in each.
nibabel="not available"
if [ -x "$python" ] && "$python" -c "import nibabel" 2>/dev/null; then
  nibabel=$("$python" - "$work" <<'PY'
import sys, glob, numpy as np, nibabel as nib
work = sys.argv[1]
ok = True
for name in ("vessels", "tissue"):
    files = sorted(glob.glob(f"{work}/{name}-*.nii.gz"))
    ref = np.asarray(nib.load(f"{work}/{name}-itk.nii.gz").dataobj)
    for f in files:
        img = nib.load(f)
        data = np.asarray(img.dataobj)
        ok = ok and data.dtype == np.uint8 and np.array_equal(data, ref) and np.allclose(img.affine, nib.load(f"{work}/{name}-itk.nii.gz").affine)
print("yes" if ok else "no")
PY
)
fi

"$python" - "$work/figures.tsv" "$nibabel" >> "$out" <<'PY'
import sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
fig = {(r[0], r[1]): r for r in rows}
threads = fig.get(("threads", "8"), None)
threads = next((r[1] for r in rows if r[0] == "threads"), "?")
readback = next((r[1] for r in rows if r[0] == "all read back"), "no")
def t(v, op): return float(fig[(v, op)][2])
def b(v, op): return int(fig[(v, op)][3])
print("| volume | operation | seconds | file MB | ratio vs ITK |")
print("|---|---|---:|---:|---:|")
for v in ("vessels", "tissue"):
    if (v, "write itk") not in fig:
        continue
    base = t(v, "write itk")
    for op in ("write itk", "write ours", "write ours 1 thread", "write ours level 1"):
        label = {"write itk": "write, ITK (before)", "write ours": f"write, ours ({threads} threads, level 6)",
                 "write ours 1 thread": "write, ours (1 thread, level 6)",
                 "write ours level 1": f"write, ours ({threads} threads, level 1)"}[op]
        print(f"| {v} | {label} | {t(v, op):.3f} | {b(v, op)/1e6:.2f} | {base/t(v, op):.2f}x |")
    for which in ("itk file", "our file"):
        base = t(v, f"read itk float, {which}")
        print(f"| {v} | read {which}, ITK as float (before) | {base:.3f} | | 1.00x |")
        ours = t(v, f"read ours 8-bit, {which}")
        print(f"| {v} | read {which}, ours as 8-bit | {ours:.3f} | | {base/ours:.2f}x |")
print()
print(f"Every file written reads back voxel for voxel with ITK and with our reader: {readback}; "
      f"with nibabel (same voxels, same affine as ITK's file): {sys.argv[2]}.")
print()
if ("vessels", "write itk") in fig:
    w = min(t(v, "write itk") / t(v, "write ours") for v in ("vessels", "tissue"))
    r = min(t(v, "read itk float, itk file") / t(v, "read ours 8-bit, itk file") for v in ("vessels", "tissue"))
    s = max(b(v, "write ours") / b(v, "write itk") for v in ("vessels", "tissue"))
    ok = "met" if w > 1 and r > 1 and readback == "yes" and sys.argv[2] == "yes" else "**not met**"
    print(f"Aims: compressed writing faster than before with files every reader opens, 8-bit reading faster "
          f"than the float read: {ok} (write {w:.2f}x at least, files {s:.3f}x the size; read {r:.2f}x at least, "
          f"1 instead of 4 bytes per voxel in memory).")
    one = min(t(v, "write itk") / t(v, "write ours 1 thread") for v in ("vessels", "tissue"))
    print()
    print(f"On one thread ours writes at {one:.2f}x ITK's speed at least: the compression costs the same (zlib "
          f"level 6 in blocks or in one stream), and ours also flushes the file to the device (fsync) before it "
          f"may be committed, which ITK's writer does not; the gain comes from the cores.")
PY
