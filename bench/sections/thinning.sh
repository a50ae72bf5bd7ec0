#!/usr/bin/env bash
# Report section "thinning": SelleSkeletonizer::skeletonize with the distance
# field against scikit-image's skeletonize_3d (/usr/bin/python3) on the same
# vessel phantoms (bench_skeleton writes each phantom once and hands the same
# raw file to the peer), isotropic 128^3 to 768^3 and anisotropic
# 0.7 x 0.7 x 1.4 at 384^3; best of repetitions for both, time per object
# voxel, peak memory of construction plus thinning.
#
# usage: thinning.sh BUILD_DIR OUT_MD QUICK(0|1)   (QUICK: up to 256^3 only)
set -uo pipefail
build=$1 out=$2 quick=${3:-0}
bench="$build/bench/skeleton/bench_skeleton"
python=/usr/bin/python3
if [ ! -x "$bench" ]; then
  printf '## Thinning against scikit-image\n\nnot available (bench_skeleton is not built)\n' > "$out"
  exit 0
fi
tsv=$(mktemp "${TMPDIR:-/tmp}/thinning-section.XXXXXX")
trap 'rm -f "$tsv" "$tsv".*' EXIT
load_start=$(cat /proc/loadavg 2>/dev/null | cut -d' ' -f1-3)

# run LABEL VOXEL_SIZE SIZES OUR_REPEATS PEER_REPEATS [THREADS]
# (with THREADS: ours only, under that thread limit)
run() {
  local label=$1 voxel=$2 sizes=$3 ours=$4 peer=$5 threads=${6:-}
  env ${threads:+RAMULUS_BENCH_THREADS=$threads RAMULUS_BENCH_NO_SKIMAGE=1} \
    RAMULUS_BENCH_TSV="$tsv.$label" RAMULUS_BENCH_FIELD_ONLY=1 RAMULUS_BENCH_VOXEL_SIZE=$voxel \
    RAMULUS_BENCH_SIZES=$sizes RAMULUS_BENCH_REPEATS=$ours RAMULUS_BENCH_PEER_REPEATS=$peer \
    "$bench" > "$tsv.$label.log" 2>&1 || echo "bench_skeleton failed for $label $sizes" >&2
  [ -f "$tsv.$label" ] && sed "s/^/$label\t/" "$tsv.$label" >> "$tsv"
  rm -f "$tsv.$label"
}
# The machine's speed drifts over minutes, and a drift that met one size and
# not the next would show up as a difference between sizes. So every size is
# measured in each of three rounds (its own fresh process each time, the
# rounds one after another) and keeps its best run: all sizes see the same
# spells. Ours: 10 runs per round at 128^3, 4 at 256^3, 1 above (best of 30,
# 12 and 3; every size gets half a second of timed runs or more, a run of
# 10 ms being spoilt by any passing disturbance); the peer in the first round.
rounds=3
for round in $(seq "$rounds"); do
  peer=0 peerLarge=0
  [ "$round" = 1 ] && peer=2 peerLarge=1
  if [ "$quick" = 1 ]; then
    run iso 1,1,1 128 10 $peer
    run iso 1,1,1 256 4 $peer
    run aniso 0.7,0.7,1.4 256 4 $peer
    run iso1 1,1,1 128 10 0 1
    run iso1 1,1,1 256 4 0 1
    run aniso1 0.7,0.7,1.4 256 4 0 1
  else
    run iso 1,1,1 128 10 $peer
    run iso 1,1,1 256 4 $peer
    run iso 1,1,1 384 1 $peer
    run iso 1,1,1 512,768 1 $peerLarge
    run aniso 0.7,0.7,1.4 384 1 $peer
    run iso1 1,1,1 128 10 0 1
    run iso1 1,1,1 256 4 0 1
    run iso1 1,1,1 384,512,768 1 0 1
    run aniso1 0.7,0.7,1.4 384 1 0 1
  fi
done
load_end=$(cat /proc/loadavg 2>/dev/null | cut -d' ' -f1-3)

"$python" - "$tsv" "$out" "$quick" "$load_start" "$load_end" <<'PY'
import sys
tsv, out, quick, load_start, load_end = sys.argv[1:6]
rows = []
single = {}  # (kind, size) -> seconds under a one-thread limit
byCase = {}  # (kind, size) -> row: the best run of the rounds, the highest peak, the peer's run
for line in open(tsv):
    f = line.rstrip("\n").split("\t")
    if len(f) < 11:
        continue
    if f[0].endswith("1"):
        key = (f[0][:-1], int(f[1]))
        single[key] = min(single.get(key, float("inf")), float(f[5]))
        continue
    r = dict(kind=f[0], size=int(f[1]), objects=int(f[3]), skeleton=int(f[4]), seconds=float(f[5]),
             user=float(f[6]), system=float(f[7]), peak=float(f[8]), peer=float(f[9]), peerSkeleton=int(f[10]))
    key = (r["kind"], r["size"])
    if key not in byCase:
        byCase[key] = r
        rows.append(r)
        continue
    b = byCase[key]
    b["peak"] = max(b["peak"], r["peak"])
    if r["peer"] > 0:
        b["peer"], b["peerSkeleton"] = r["peer"], r["peerSkeleton"]
    if r["seconds"] < b["seconds"]:
        b["seconds"], b["user"], b["system"] = r["seconds"], r["user"], r["system"]
# Peak memory of the implementation before this work, same phantoms and run
# (construction plus thinning with the field), measured once for reference.
before = {128: 11.9, 256: 82.9, 384: 266.5, 512: 570.0, 768: 1947.0}
L = []
L.append("## Thinning against scikit-image")
L.append("")
L.append("`SelleSkeletonizer::skeletonize` with the distance field against scikit-image's "
         "`skeletonize_3d` (`/usr/bin/python3`, `OMP_NUM_THREADS=1`) on the same vessel phantoms (3 trees, seed 1), "
         "in three rounds, each size in a fresh process in every round, so that all sizes see the same spells of the "
         "shared machine: best of 30 runs of ours at 128^3, 12 at 256^3 and 3 above (every size gets half a second "
         "of timed runs or more), and of 2 of the peer (1 at 512^3 and above, first round); only the thinning call "
         "is timed. "
         "Time per object voxel is ours divided by the object voxels; peak is the resident-memory high-water mark of "
         "construction plus thinning (input volume, distance field, records) in the first run of a fresh process, the "
         "highest of the rounds "
         "(TBB's thread pool is started before it). "
         "The thinning classifies the first border (and faults in the distance field's pages) and long candidate "
         "lists on TBB's threads (every core by default) and builds the new "
         "border layers in slabs, a few at a time (the result is the "
         "same for any number of threads), the rest runs on one; scikit-image runs on one thread, so the column "
         "\"ours 1 thread s\" gives our time under a one-thread limit too (as many runs, the aims stay on the default "
         "run). "
         "Machine load (1/5/15 min) at start %s, at end %s." % (load_start, load_end))
L.append("")
L.append("| phantom | voxel size | object voxels | ours s | user s | sys s | ours 1 thread s | us / object voxel | peak MB | peak MB before | scikit-image s | ratio | ratio 1 thread | skeleton voxels ours / peer |")
L.append("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
for r in rows:
    vs = "1 x 1 x 1" if r["kind"] == "iso" else "0.7 x 0.7 x 1.4"
    per = 1e6 * r["seconds"] / r["objects"] if r["objects"] else 0.0
    ratio = r["peer"] / r["seconds"] if r["peer"] > 0 and r["seconds"] > 0 else None
    r["per"], r["ratio"] = per, ratio
    b = before.get(r["size"]) if r["kind"] == "iso" else None
    one = single.get((r["kind"], r["size"]))
    ratio1 = r["peer"] / one if one and r["peer"] > 0 else None
    L.append("| %d^3 | %s | %d | %.3f | %.3f | %.3f | %s | %.2f | %.1f | %s | %s | %s | %s | %d / %d |" % (
        r["size"], vs, r["objects"], r["seconds"], r["user"], r["system"], "%.3f" % one if one else "-", per,
        r["peak"] / 1e6, "%.1f" % b if b else "-", "%.3f" % r["peer"] if r["peer"] > 0 else "not available",
        "%.1fx" % ratio if ratio else "-", "%.1fx" % ratio1 if ratio1 else "-", r["skeleton"], r["peerSkeleton"]))
L.append("")
iso = {r["size"]: r for r in rows if r["kind"] == "iso"}
aims = []
def ratio_aim(size, target):
    r = iso.get(size)
    if r is None or r["ratio"] is None:
        return None
    return ("%.1fx at %d^3 (aim >= %gx)" % (r["ratio"], size, target), r["ratio"] >= target)
for size, target in ((384, 8), (512, 8), (768, 6)):
    a = ratio_aim(size, target)
    if a:
        aims.append(a)
pers = [r["per"] for r in iso.values() if r["objects"]]
if len(pers) >= 2:
    spread = max(pers) / min(pers)
    aims.append(("time per object voxel %.2f-%.2f us, spread %.2fx from %d^3 to %d^3 (aim <= 1.5x)" % (
        min(pers), max(pers), spread, min(iso), max(iso)), spread <= 1.5))
peaks = [(r["peak"] / 1e6, before[s]) for s, r in iso.items() if s in before and r["peak"] > 0]
if peaks:
    aims.append(("peak memory %s MB against %s MB before (aim: no higher)" % (
        "/".join("%.0f" % p for p, _ in peaks), "/".join("%.0f" % b for _, b in peaks)),
        all(p <= b for p, b in peaks)))
if quick == "1":
    L.append("Quick run (up to 256^3): the ratio aims are for 384^3 and larger.")
    L.append("")
if aims:
    L.append("Aims: " + "; ".join("%s %s" % (text, "met" if ok else "**not met**") for text, ok in aims) + ".")
else:
    L.append("Aims: not measured (the peer was not available).")
open(out, "w").write("\n".join(L) + "\n")
PY
