#!/usr/bin/python3
"""Accuracy of `ramulus analyze` against phantom ground truth, side by side
with the typical peer pipeline (peer_pipeline.py) on the same data, in the
same run; plus the end-to-end time of both at the largest size.

For every case (a degradation of `ramulus phantom`, a voxel spacing, a seed)
it writes the phantom, runs `ramulus analyze` (reading `tree.swc` and
`vessels.csv`) and the peer, and computes the metrics of metrics.py for both.
Label images are analysed per system where `ramulus analyze` offers
`--systems` (otherwise with `--threshold 1`, all labels as one); the peer
thins each label on its own.

usage: evaluate.py --ramulus BIN --work DIR --json OUT [--markdown OUT.md]
                   [--size N] [--seeds 1,2,3] [--cases clean,flips,...]
                   [--jobs N] [--repeats N]
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "pipeline"))

import numpy as np  # noqa: E402

import centrelines  # noqa: E402
import metrics  # noqa: E402
import nifti  # noqa: E402
import peer_pipeline  # noqa: E402

PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable

# name -> (title, phantom options)
CASES = {
    "clean": ("clean", []),
    "flips": ("10 % surface flips", ["--surface-flips", "0.1"]),
    "cavities": ("cavities", ["--cavities", "10"]),
    "gaps": ("gaps", ["--gaps", "5"]),
    "systems": ("two labelled systems, touching", ["--systems"]),
    "touching": ("touching vessels and loops", ["--contacts", "3", "--loops", "3"]),
    "thin": ("thin vessels under partial volume", ["--partial-volume", "--min-radius", "0.5"]),
}
# Cases measured on the first seed only (beyond the targets, kept short).
FIRST_SEED_ONLY = {"touching", "thin"}
SPACINGS = {"iso": (1.0, 1.0, 1.0), "aniso": (0.8, 0.8, 1.6)}
SYSTEMS = "portal=1,hepatic=2"


def analyze_help(ramulus):
    try:
        return subprocess.run([ramulus, "analyze", "--help"], capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.SubprocessError):
        return ""


def our_command(ramulus, segmentation, out, labelled, help_text):
    command = [ramulus, "analyze", segmentation, "--out", out, "--quiet"]
    if labelled:
        command += ["--systems", SYSTEMS] if "--systems" in help_text else ["--threshold", "1"]
    return command


def run_case(job):
    ramulus, work, case, spacing_name, seed, size, help_text = job
    folder = os.path.join(work, "%s-%s-%d-%d" % (case, spacing_name, size, seed))
    spacing = SPACINGS[spacing_name]
    result = {"case": case, "spacing": spacing_name, "seed": seed, "size": size}
    try:
        subprocess.run([ramulus, "phantom", "--out", folder, "--size", str(size), "--seed", str(seed), "--spacing",
                        ",".join("%g" % s for s in spacing), "--quiet"] + CASES[case][1],
                       check=True, capture_output=True, timeout=600)
        truth = metrics.Truth(os.path.join(folder, "ground_truth.json"))
        segmentation = os.path.join(folder, "vessels.nii.gz")
        mask, voxel = nifti.read(segmentation)
        mask = np.asarray(mask)
        labelled = bool(truth.degradations.get("label_systems"))
        component_labels = metrics.components(mask)

        out = os.path.join(folder, "analysis")
        command = our_command(ramulus, segmentation, out, labelled, help_text)
        result["our_command"] = " ".join(["ramulus analyze vessels.nii.gz --out analysis"] + command[5:])
        ran = subprocess.run(command, capture_output=True, text=True, timeout=600)
        if ran.returncode != 0:
            result["ours"] = {"error": (ran.stderr.strip().splitlines() or ["failed"])[-1][:200]}
        else:
            swc = os.path.join(out, "tree.swc")
            rows = centrelines.read_vessels_csv(os.path.join(out, "vessels.csv"))
            result["ours"] = metrics.evaluate(truth, centrelines.read_swc(swc), mask, csv_rows=rows, swc_path=swc,
                                              component_labels=component_labels)

        systems = {"portal": 1, "hepatic": 2} if labelled else {"portal": None}
        peer = peer_pipeline.run(mask, voxel, systems)
        result["peer"] = metrics.evaluate(truth, peer, mask, component_labels=component_labels)
    except Exception as e:  # one failing case is reported, the run goes on
        result["error"] = "%s: %s" % (type(e).__name__, e)
    return result


def best_time(command, repeats, timeout=900):
    times = []
    for _ in range(repeats):
        started = time.perf_counter()
        ran = subprocess.run(command, capture_output=True, timeout=timeout)
        if ran.returncode != 0:
            raise RuntimeError(" ".join(command[:2]) + " failed: " +
                               (ran.stderr.decode("utf-8", "replace").strip().splitlines() or ["?"])[-1][:200])
        times.append(time.perf_counter() - started)
    return min(times), times


def timing(ramulus, work, size, repeats):
    folder = os.path.join(work, "timing-%d" % size)
    subprocess.run([ramulus, "phantom", "--out", folder, "--size", str(size), "--seed", "1", "--quiet"], check=True,
                   capture_output=True)
    segmentation = os.path.join(folder, "vessels.nii.gz")
    result = {"size": size, "repeats": repeats}
    try:
        result["ours"], result["ours_all"] = best_time(
            [ramulus, "analyze", segmentation, "--out", os.path.join(folder, "analysis"), "--quiet"], repeats)
        result["peer"], result["peer_all"] = best_time(
            [PYTHON, os.path.join(HERE, "peer_pipeline.py"), segmentation, os.path.join(folder, "peer.npz")], repeats)
        result["speedup"] = result["peer"] / result["ours"]
    except (RuntimeError, subprocess.SubprocessError, OSError) as e:
        result["error"] = str(e)
    return result


def load():
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ramulus", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--json", required=True)
    parser.add_argument("--markdown")
    parser.add_argument("--size", type=int, default=256)
    parser.add_argument("--seeds", default="1,2,3")
    parser.add_argument("--cases", default=",".join(CASES))
    parser.add_argument("--spacings", default=",".join(SPACINGS))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()

    seeds = [int(s) for s in args.seeds.split(",")]
    cases = args.cases.split(",")
    spacings = args.spacings.split(",")
    help_text = analyze_help(args.ramulus)
    os.makedirs(args.work, exist_ok=True)
    report = {"load_start": load(), "size": args.size, "seeds": seeds}
    jobs = [(args.ramulus, args.work, c, s, seed, args.size, help_text) for c in cases for s in spacings
            for seed in (seeds[:1] if c in FIRST_SEED_ONLY else seeds)]
    started = time.perf_counter()
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        report["cases"] = list(pool.map(run_case, jobs))
    report["accuracy_seconds"] = time.perf_counter() - started
    # Timing alone, after the parallel part, one process at a time.
    report["timing"] = timing(args.ramulus, args.work, args.size, args.repeats)
    report["load_end"] = load()
    with open(args.json, "w") as f:
        json.dump(report, f, indent=1)
    if args.markdown:
        import report_markdown
        with open(args.markdown, "w") as f:
            f.write(report_markdown.section(report))
    return 0


if __name__ == "__main__":
    sys.exit(main())
