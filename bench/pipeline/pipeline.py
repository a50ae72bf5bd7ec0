#!/usr/bin/python3
"""Pipeline benchmark of the `ramulus` tool on vessel phantoms.

For each phantom size (default 128, 256, 384 and 512 voxels a side) it
  - writes the phantom with `ramulus phantom` (not timed as a stage),
  - runs `ramulus analyze --times` and `ramulus territories --times` and
    collects the time and peak resident memory of every stage (read,
    skeletonize, extract, clean, territories, write) and of the whole process,
  - runs on the same phantom data the peers a user would otherwise script:
    scikit-image's 3-D skeletonize (bench/skeleton/skimage_skeletonize.py) on
    the same vessel segmentation, and scipy's cKDTree with one worker
    (bench/territory/ckdtree_peer.py) on the same tissue voxels and the same
    centre-line samples the territory stage uses.

usage: pipeline.py --ramulus BIN --work DIR --json OUT
                   [--sizes 128,256,384,512] [--repeats N] [--seed S]
                   [--no-peers] [--peer-queries N] [--timeout SECONDS] [--python PY]

Stage times are the best of the repetitions (default: 3 up to 384^3, 2 at
512^3 and above; other work on the machine only ever slows a run down), for
our stages and the peers alike; peak memories are the largest seen. Anything
that fails or is missing (a peer's Python package, a command, a file) is
recorded with its reason and the run goes on. Writes all figures as JSON to
OUT and a short table to standard output.
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SKIMAGE_PEER = os.path.join(ROOT, "bench", "skeleton", "skimage_skeletonize.py")
CKDTREE_PEER = os.path.join(ROOT, "bench", "territory", "ckdtree_peer.py")
PEER_DATA = os.path.join(HERE, "peer_data.py")
PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable

ANALYZE_STAGES = ["read", "skeletonize", "extract", "clean", "write"]
TERRITORY_STAGES = ["read", "territories", "write"]


class Failure(Exception):
    """A step that could not be measured; the text says why."""


def run(command, timeout, env=None):
    """Runs a command; returns (stdout, seconds, peak RSS in MB of that
    process alone). Raises Failure on a non-zero exit, a signal or a timeout."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        started = time.perf_counter()
        try:
            process = subprocess.Popen(command, stdout=out, stderr=err, env=env, start_new_session=True)
        except OSError as e:
            raise Failure("cannot start %s: %s" % (os.path.basename(command[0]), e.strerror))
        deadline = started + timeout
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.perf_counter() > deadline:
                os.killpg(process.pid, signal.SIGKILL)
                os.wait4(process.pid, 0)
                process.returncode = -9
                raise Failure("%s timed out after %d s" % (os.path.basename(command[0]), timeout))
            time.sleep(0.02)
        seconds = time.perf_counter() - started
        process.returncode = os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else status
        out.seek(0)
        err.seek(0)
        stdout = out.read().decode("utf-8", "replace")
        stderr = err.read().decode("utf-8", "replace")
    if status != 0:
        last = (stderr.strip().splitlines() or stdout.strip().splitlines() or ["no output"])[-1]
        raise Failure("%s failed (status %d): %s" % (os.path.basename(command[0]), process.returncode, last[:200]))
    return stdout, seconds, usage.ru_maxrss / 1024.0


def parse_stage_table(text):
    """The `--times` table: {stage: (seconds, peak RSS MB)}."""
    stages = {}
    for line in text.splitlines():
        m = re.match(r"^(\w[\w ]*?)\s+([0-9.]+)\s+([0-9.]+)\s*$", line)
        if m and m.group(1) != "total":
            stages[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return stages


def number(pattern, text):
    m = re.search(pattern, text)
    return int(m.group(1)) if m else None


def best_stages(runs, names):
    """Best seconds and largest peak per stage over the repetitions."""
    result = {}
    for name in names:
        seen = [r[name] for r in runs if name in r]
        if seen:
            result[name] = {"seconds": min(s for s, _ in seen), "peak_mb": max(p for _, p in seen),
                            "all_seconds": [s for s, _ in seen]}
    return result


def measure_size(args, size, repeats):
    entry = {"size": size, "repeats": repeats}
    folder = os.path.join(args.work, "p%d" % size)
    out = os.path.join(folder, "analysis")
    vessels = os.path.join(folder, "vessels.nii.gz")
    tissue = os.path.join(folder, "tissue.nii.gz")
    tree = os.path.join(out, "tree.txt")
    ids = os.path.join(folder, "ids.nii.gz")
    timeout = args.timeout

    # The phantom.
    try:
        text, seconds, peak = run([args.ramulus, "phantom", "--out", folder, "--size", str(size), "--seed",
                                   str(args.seed)], timeout)
        entry["phantom"] = {"seconds": seconds, "peak_mb": peak, "branches": number(r"(\d+) branches", text),
                            "vessel_voxels": number(r"(\d+) vessel voxels", text),
                            "tissue_voxels": number(r"(\d+) tissue voxels", text)}
    except Failure as e:
        entry["error"] = str(e)
        return entry

    # Our pipeline: analyze, then territories on its tree.
    try:
        runs, totals = [], []
        for _ in range(repeats):
            text, seconds, peak = run([args.ramulus, "analyze", vessels, "--out", out, "--times"], timeout)
            runs.append(parse_stage_table(text))
            totals.append((seconds, peak))
        entry["analyze"] = {"stages": best_stages(runs, ANALYZE_STAGES),
                            "process_seconds": min(s for s, _ in totals),
                            "process_peak_mb": max(p for _, p in totals),
                            "skeleton_voxels": number(r"skeleton: (\d+) voxels", text),
                            "vessels_extracted": number(r"(\d+) vessels extracted", text),
                            "vessels_cleaned": number(r"(\d+) after cleaning", text)}
    except Failure as e:
        entry["analyze"] = {"error": str(e)}
    if "error" not in entry["analyze"]:
        try:
            runs, totals = [], []
            for _ in range(repeats):
                text, seconds, peak = run([args.ramulus, "territories", "--tissue", tissue, "--tree", tree,
                                           "--out-ids", ids, "--times"], timeout)
                runs.append(parse_stage_table(text))
                totals.append((seconds, peak))
            entry["territories"] = {"stages": best_stages(runs, TERRITORY_STAGES),
                                    "process_seconds": min(s for s, _ in totals),
                                    "process_peak_mb": max(p for _, p in totals),
                                    "samples": number(r"(\d+) centre-line samples", text),
                                    "tissue_voxels": number(r"tissue: (\d+) voxels", text)}
        except Failure as e:
            entry["territories"] = {"error": str(e)}
    else:
        entry["territories"] = {"error": "no tree (analyze failed)"}

    if args.no_peers:
        entry["skimage"] = entry["ckdtree"] = {"error": args.no_peers_reason}
        return entry
    entry["skimage"] = skimage_peer(args, folder, vessels, size, repeats)
    entry["ckdtree"] = ckdtree_peer(args, folder, tissue, tree, size, repeats, entry)
    return entry


def numpy_available():
    try:
        run([PYTHON, "-c", "import numpy"], 60)
        return True
    except Failure:
        return False


def skimage_peer(args, folder, vessels, size, repeats):
    """scikit-image's skeletonize of the same segmentation, as raw bytes."""
    if not os.path.exists(SKIMAGE_PEER):
        return {"error": "not available (peer script missing)"}
    try:
        run([PYTHON, "-c", "import skimage.morphology"], 120)
    except Failure:
        return {"error": "not available (python3-skimage not installed)"}
    raw = os.path.join(folder, "vessels.raw")
    try:
        run([PYTHON, PEER_DATA, "raw", vessels, raw], args.timeout)
        times, peaks, skeleton = [], [], None
        env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
        for _ in range(repeats):
            text, _, peak = run([PYTHON, SKIMAGE_PEER, raw, str(size), str(size), str(size)], args.timeout, env)
            m = re.search(r"seconds ([0-9.]+) skeleton (\d+)", text)
            if not m:
                raise Failure("unexpected output of the scikit-image peer: %s" % text.strip()[:100])
            times.append(float(m.group(1)))
            peaks.append(peak)
            skeleton = int(m.group(2))
        return {"seconds": min(times), "all_seconds": times, "peak_mb": max(peaks),
                "skeleton_voxels": skeleton}
    except Failure as e:
        return {"error": str(e)}
    finally:
        if os.path.exists(raw):
            os.remove(raw)


def ckdtree_peer(args, folder, tissue, tree, size, repeats, entry):
    """cKDTree (one worker) on the same tissue voxels and centre-line samples
    (the SWC file holds one sample per vessel element, as the territory stage
    samples the whole tree). Our distance volume of one extra, untimed run
    checks that both answer the same queries."""
    if not os.path.exists(CKDTREE_PEER):
        return {"error": "not available (peer script missing)"}
    try:
        run([PYTHON, "-c", "import scipy.spatial"], 120)
    except Failure:
        return {"error": "not available (python3-scipy not installed)"}
    if "error" in entry.get("territories", {"error": ""}):
        return {"error": "no territory run to compare with"}
    swc = os.path.join(os.path.dirname(tree), "tree.swc")
    peer = os.path.join(folder, "ckdtree")
    os.makedirs(peer, exist_ok=True)
    distance = os.path.join(folder, "distance.nii")
    try:
        run([args.ramulus, "territories", "--tissue", tissue, "--tree", tree, "--out-ids", ids_scratch(folder),
             "--out-distance", distance, "--quiet"], args.timeout)
        text, _, _ = run([PYTHON, PEER_DATA, "ckdtree", tissue, distance, swc, peer], args.timeout)
        samples = number(r"samples (\d+)", text)
        os.remove(distance)
        env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
        limit = args.peer_queries if size >= 384 else 0
        results = []
        for _ in range(repeats):
            text, _, peak = run([PYTHON, CKDTREE_PEER, peer, str(limit)], args.timeout, env)
            fields = dict(kv.split("=", 1) for kv in text.split() if "=" in kv)
            try:
                results.append({k: float(fields[k]) for k in ("build_s", "query_s", "voxels", "max_abs_diff")})
                # The all-workers time (query_all_s); the k = 3 time only where the peer reports it.
                for k in ("query_all_s", "query3_s"):
                    results[-1][k] = float(fields[k]) if k in fields else None
            except (KeyError, ValueError):
                raise Failure("unexpected output of the cKDTree peer: %s" % text.strip()[:100])
            results[-1]["peak_mb"] = peak
        tissue_voxels = entry["territories"].get("tissue_voxels") or results[0]["voxels"]
        scale = tissue_voxels / results[0]["voxels"] if results[0]["voxels"] else 1.0
        build = min(r["build_s"] for r in results)
        query = min(r["query_s"] for r in results)
        query3 = min((r["query3_s"] for r in results if r["query3_s"] is not None), default=None)
        query_all = min((r["query_all_s"] for r in results if r["query_all_s"] is not None), default=None)
        return {"build_s": build, "query_s": query, "query3_s": query3, "query_all_s": query_all,
                "queries": int(results[0]["voxels"]), "tissue_voxels": tissue_voxels,
                "seconds": build + query * scale,
                "seconds_k3": None if query3 is None else build + query3 * scale,
                "seconds_all_workers": None if query_all is None else build + query_all * scale,
                "extrapolated": scale != 1.0, "samples": samples,
                "max_abs_diff": max(r["max_abs_diff"] for r in results),
                "peak_mb": max(r["peak_mb"] for r in results)}
    except (Failure, OSError) as e:
        return {"error": str(e)}
    finally:
        for name in ("tissue.u8", "distances.f32", "samples.f32"):
            path = os.path.join(peer, name)
            if os.path.exists(path):
                os.remove(path)
        if os.path.exists(distance):
            os.remove(distance)


def ids_scratch(folder):
    return os.path.join(folder, "ids_for_peer.nii.gz")


def default_repeats(size):
    return 3 if size <= 384 else 2


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ramulus", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--json", required=True)
    parser.add_argument("--sizes", default="128,256,384,512")
    parser.add_argument("--repeats", type=int, default=0, help="repetitions per size (default by size)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--peer-queries", type=int, default=4000000,
                        help="cKDTree queries at 384^3 and above (0 = all tissue voxels); the rest is scaled")
    parser.add_argument("--timeout", type=int, default=600, help="seconds for any one command")
    parser.add_argument("--python", default=None, help="Python that runs the peers (default /usr/bin/python3)")
    args = parser.parse_args()
    global PYTHON
    if args.python:
        PYTHON = args.python
    sizes = [int(s) for s in args.sizes.split(",") if s.strip()]
    os.makedirs(args.work, exist_ok=True)

    report = {"sizes": [], "python": PYTHON}
    args.no_peers_reason = "not run (--no-peers)"
    if not args.no_peers and not numpy_available():
        args.no_peers = True
        args.no_peers_reason = report["peers_note"] = "not available (python3-numpy not installed)"
    for size in sizes:
        print("pipeline %d^3 ..." % size, flush=True)
        entry = measure_size(args, size, args.repeats or default_repeats(size))
        report["sizes"].append(entry)
        print(summary_line(entry), flush=True)
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)
    return 0


def summary_line(e):
    def stage(group, name):
        s = e.get(group, {}).get("stages", {}).get(name)
        return "%.3f" % s["seconds"] if s else "n/a"
    parts = ["%d^3:" % e["size"]]
    if "error" in e:
        return parts[0] + " " + e["error"]
    for group, names in (("analyze", ANALYZE_STAGES), ("territories", ["territories"])):
        parts += ["%s %s" % (n, stage(group, n)) for n in names]
    for peer in ("skimage", "ckdtree"):
        p = e.get(peer, {})
        parts.append("%s %s" % (peer, "%.3f" % p["seconds"] if "seconds" in p else p.get("error", "n/a")))
    return "  ".join(parts)


if __name__ == "__main__":
    sys.exit(main())
