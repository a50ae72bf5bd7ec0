#!/usr/bin/env bash
# Report section: territories (SuppliedTissueClassifier::computeSuppliedTissue,
# as `ramulus territories` runs it) on phantom tissue of 128^3 to 512^3 with
# 1k to 100k centre-line samples, on one thread and on all, against scipy's
# cKDTree (k = 1) with one worker and with all workers, and against one pass
# over the volume that reads the tissue and writes both results.
#
# usage: territories.sh BUILD_DIR OUT_MD QUICK(0|1)
set -euo pipefail
build=$1 out=$2 quick=${3:-0}
bench="$build/bench/territory/bench_territory"
if [ ! -x "$bench" ]; then
  printf '## Territories\n\nnot available (bench_territory is not built)\n' > "$out"
  exit 0
fi
log=$(mktemp "${TMPDIR:-/tmp}/territories-section.XXXXXX")
trap 'rm -f "$log"' EXIT
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
if [ "$quick" = 1 ]; then
  "$bench" --sizes 128 --samples 1000,100000 --per-voxel --repeat 2 --peer-queries 300000 | tee -a "$log"
  "$bench" --sizes 256 --samples 1000,100000 --repeat 1 --peer-queries 300000 | tee -a "$log"
else
  # At 128^3 also the per-voxel kd-tree search, which must give the same
  # bytes; cKDTree answers a contiguous run of 1M tissue voxels per case
  # (its rate per voxel is compared).
  "$bench" --sizes 128 --samples 1000,10000,100000 --per-voxel --repeat 3 --peer-queries 1000000 | tee -a "$log"
  "$bench" --sizes 256,384,512 --samples 1000,10000,100000 --repeat 2 --peer-queries 1000000 | tee -a "$log"
fi
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

/usr/bin/python3 - "$log" "$out" "$load_start" "$load_end" <<'PY'
import sys
log, out, load_start, load_end = sys.argv[1:5]
rows = []
for line in open(log):
    if line.startswith("RESULT "):
        rows.append({k: v for k, v in (item.split("=", 1) for item in line.split()[1:])})
f = lambda r, k: float(r[k])
lines = ["## Territories", "",
         "Vessel-ID and distance volumes of phantom tissue (about 30 %% of the voxels) for trees resampled to "
         "1k-100k centre-line samples: `computeSuppliedTissue` (sampling, search structures, all voxels, result "
         "volumes) on one thread and on all, against scipy cKDTree (k = 1, build + queries) with one worker and "
         "with all workers on the same samples and voxels (it answers a contiguous run of up to 1M tissue voxels; "
         "its time is scaled to all of them), and against one pass over the volume that reads the tissue and "
         "writes both results. Best of 2-3 runs; ratio = peer time / our time (above 1: we are faster). "
         "Search kernel: %s. Load average at start / end: %s / %s."
         % (rows[0].get("kernel", "?") if rows else "?", load_start, load_end), "",
         "| size | samples | tissue voxels | ours 1 thread s | cKDTree 1 worker s | ratio | ours %s threads s | "
         "cKDTree %s workers s | ratio | one pass s | ours / one pass | same bytes |"
         % (rows[0]["threads"] if rows else "N", rows[0]["workers"] if rows else "N"),
         "|---|---|---|---|---|---|---|---|---|---|---|---|"]
worst1 = worstN = None
pass512 = None
alright = True
for r in rows:
    o1, oN, c1, cN, op = f(r, "ours1_s"), f(r, "oursN_s"), f(r, "ckd1_s"), f(r, "ckdN_s"), f(r, "onepass_s")
    r1 = c1 / o1 if c1 > 0 else float("nan")
    rN = cN / oN if cN > 0 else float("nan")
    same = "threads" if r["agree"] == "1" else "**no**"
    if r["pervoxel_agree"] == "1":
        same += ", per-voxel"
    elif r["pervoxel_agree"] == "0":
        same += ", **not per-voxel**"
    alright = alright and r["agree"] == "1" and r["pervoxel_agree"] != "0" and float(r["max_diff"]) <= 0
    lines.append("| %s^3 | %s | %s | %.3f | %.2f | %.1fx | %.3f | %.2f | %.1fx | %.3f | %.1fx | %s |"
                 % (r["size"], r["samples"], r["tissue"], o1, c1, r1, oN, cN, rN, op, oN / op, same))
    if c1 > 0:
        worst1 = r1 if worst1 is None else min(worst1, r1)
        worstN = rN if worstN is None else min(worstN, rN)
    if r["size"] == "512":
        pass512 = oN / op if pass512 is None else max(pass512, oN / op)
lines.append("")
verdict = lambda ok: "met" if ok else "**not met**"
aims = []
if worst1 is not None:
    aims.append(">= 10x cKDTree (1 worker) on one thread: least %.1fx, %s" % (worst1, verdict(worst1 >= 10)))
    aims.append(">= 5x cKDTree (all workers) on all threads: least %.1fx, %s" % (worstN, verdict(worstN >= 5)))
else:
    aims.append("cKDTree figures not available")
if pass512 is not None:
    aims.append("within 5x of one pass at 512^3 on all threads: at most %.1fx, %s" % (pass512, verdict(pass512 <= 5)))
aims.append("same bytes on 1 and all threads (and as the per-voxel search at 128^3), distances equal to "
            "cKDTree's: %s" % verdict(alright))
lines.append("Aims: " + "; ".join(aims) + ".")
open(out, "w").write("\n".join(lines) + "\n")
PY
