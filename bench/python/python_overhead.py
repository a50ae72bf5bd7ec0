#!/usr/bin/env python3
"""Python overhead of ramulus.analyze against the same analysis called from C++.

usage: python_overhead.py BUILD_DIR OUT_MD QUICK(0|1)

For each phantom size both sides analyse the phantom of seed 1 (the package
generates it in memory, the C++ program likewise). Each round runs the C++
program (which repeats the analysis in its own process) and then as many
Python calls in this process, so both sides get warm caches and a reused heap
alike; the best time of all rounds counts, the rounds alternate so that
machine load hits both sides alike.
"""
import os
import subprocess
import sys
import time


def main(build, out, quick):
    sys.path.insert(0, os.path.join(build, "python"))
    import ramulus

    native = os.path.join(build, "bench", "python", "bench_python_analyze")
    sizes = [128, 192] if quick else [128, 192, 256]
    rounds, repetitions = (2, 3) if quick else (6, 5)
    load_start = open("/proc/loadavg").read().split()[:3]
    rows = []
    for size in sizes:
        volume = ramulus.phantom(size, 1)["vessels"]
        cpp_best = py_best = float("inf")
        vessels_cpp = vessels_py = 0
        for _ in range(rounds):
            line = subprocess.run([native, str(size), str(repetitions)], check=True, capture_output=True,
                                  text=True).stdout.split()
            cpp_best = min(cpp_best, float(line[3]))
            vessels_cpp = int(line[5])
            for _ in range(repetitions):
                start = time.perf_counter()
                forest = ramulus.analyze(volume)
                py_best = min(py_best, time.perf_counter() - start)
                vessels_py = len(forest.vessels)
        rows.append((size, int(volume.sum()), cpp_best, py_best, vessels_cpp, vessels_py))
    load_end = open("/proc/loadavg").read().split()[:3]

    lines = ["## Python package: overhead of `ramulus.analyze`", "",
             "`ramulus.analyze(volume)` on the phantom `ramulus.phantom(N, 1)` (a NumPy array, in place) against "
             "the same analysis called from C++ (`bench/python/bench_python_analyze`: system selection, "
             "analysis, flattening), best of %d rounds of %d calls each, C++ and Python alternating, both warm. The "
             "Python time includes building the Forest with its vessel objects. Load average %s at the start, "
             "%s at the end." % (rounds, repetitions, " ".join(load_start), " ".join(load_end)), "",
             "| size | vessel voxels | C++ (s) | Python (s) | overhead | vessels (C++ / Python) |",
             "|---:|---:|---:|---:|---:|---:|"]
    worst = float("-inf")
    for size, voxels, cpp, py, vc, vp in rows:
        overhead = 100.0 * (py - cpp) / cpp
        if size == 256 or (quick and size == sizes[-1]):
            worst = max(worst, overhead)
        lines.append("| %d^3 | %d | %.3f | %.3f | %+.1f %% | %d / %d |" % (size, voxels, cpp, py, overhead, vc, vp))
    same = all(vc == vp for *_, vc, vp in rows)
    lines += ["", "Aims: calling through Python costs no more than 5 %% over the C++ call at %d^3: %s (%+.1f %%); "
              "the same forest on both sides: %s." % (sizes[-1], "met" if worst <= 5.0 else "**not met**", worst,
                                                      "met" if same else "**not met**"), ""]
    with open(out, "w") as f:
        f.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3] == "1"))
