#!/usr/bin/python3
"""Writes bench/RESULTS.md from what bench/run-all.sh collected: the machine,
the pipeline benchmark's figures (pipeline.json) with the peers' ratios and
the aims, and the output of every module benchmark (modules.tsv and logs).

usage: write_results.py --build DIR --results DIR --out FILE [--elapsed S] [--quick]
"""
import argparse
import datetime
import json
import os
import platform
import re
import subprocess

NA = "not available"

# Google Benchmark's preamble repeats the machine facts at the top of the
# table (and warns that Debian's libbenchmark itself was built without
# NDEBUG, which says nothing about our code): left out of the logs.
PREAMBLE = re.compile(r"^(\d{4}-\d\d-\d\dT|Running /|Run on \(|CPU Caches:|  L\d |Load Average:|\*\*\*WARNING\*\*\* Library was built as DEBUG)")


def command_output(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, timeout=60).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return ""


def read_text(path, default=""):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return default


def cmake_cache(build, key):
    m = re.search(r"^%s:[A-Z]+=(.*)$" % re.escape(key), read_text(os.path.join(build, "CMakeCache.txt")), re.M)
    return m.group(1) if m else ""


def machine(build, results):
    cpu = ""
    for line in read_text("/proc/cpuinfo").splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    memory = re.search(r"MemTotal:\s+(\d+) kB", read_text("/proc/meminfo"))
    os_name = re.search(r'^PRETTY_NAME="?([^"\n]*)"?', read_text("/etc/os-release"), re.M)
    compiler = cmake_cache(build, "CMAKE_CXX_COMPILER")
    version = command_output([compiler, "--version"]).splitlines() if compiler else []
    build_type = cmake_cache(build, "CMAKE_BUILD_TYPE")
    flags = cmake_cache(build, "CMAKE_CXX_FLAGS_" + build_type.upper()) if build_type else ""
    commit = command_output(["git", "-C", os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                             "log", "-1", "--format=%h %cd", "--date=format:%Y-%m-%d %H:%M"])

    def package(name):
        v = command_output(["dpkg-query", "-W", "-f=${Version}", name])
        return v or NA
    return [
        ("CPU", "%s, %d cores" % (cpu or platform.processor() or "unknown", os.cpu_count() or 0)),
        ("Memory", "%.1f GiB" % (int(memory.group(1)) / 1048576.0) if memory else "unknown"),
        ("OS", "%s, Linux %s" % (os_name.group(1) if os_name else platform.system(), platform.release())),
        ("Compiler", (version[0] if version else compiler or "unknown")),
        ("Build", "%s (%s)" % (build_type or "default", flags.strip() or "no extra flags")),
        ("Source", commit or "unknown"),
        ("Date", datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")),
        ("Load average", "%s at the start, %s at the end (1, 5, 15 min; other work on the machine slows single-threaded timings)"
         % (" ".join(read_text(os.path.join(results, "load-start.txt")).split()[:3]) or "?",
            " ".join(read_text(os.path.join(results, "load-end.txt")).split()[:3]) or "?")),
        ("Peers", "python3-skimage %s, python3-scipy %s, cloudcompare %s"
         % (package("python3-skimage"), package("python3-scipy"), package("cloudcompare"))),
    ]


def fmt(value, digits=3):
    return NA if value is None else ("%.*f" % (digits, value))


def stage(entry, group, name, key="seconds"):
    return entry.get(group, {}).get("stages", {}).get(name, {}).get(key)


def ratio(a, b):
    return a / b if a is not None and b else None


def verdict(ok):
    return NA if ok is None else ("met" if ok else "**not met**")


def pipeline_section(report):
    lines = []
    sizes = report.get("sizes", [])
    if not sizes:
        return ["Pipeline benchmark: %s." % report.get("error", NA), ""]
    note = report.get("peers_note")
    if note:
        lines += ["Peers: %s." % note, ""]

    lines += ["### Phantoms", "",
              "`ramulus phantom --size N --seed 1` (1 mm voxels); skeleton and vessel counts from `ramulus analyze`, "
              "centre-line samples from `ramulus territories --system all`.", "",
              "| size | vessel voxels | tissue voxels | skeleton voxels | vessels (extracted / cleaned) | samples | repetitions |",
              "|---:|---:|---:|---:|---:|---:|---:|"]
    for e in sizes:
        p, a, t = e.get("phantom", {}), e.get("analyze", {}), e.get("territories", {})
        n = float(e["size"]) ** 3
        vox = p.get("vessel_voxels")
        lines.append("| %d^3 | %s | %s | %s | %s / %s | %s | %d |" % (
            e["size"], "%d (%.2f %%)" % (vox, 100 * vox / n) if vox else NA,
            "%d (%.1f %%)" % (p["tissue_voxels"], 100 * p["tissue_voxels"] / n) if p.get("tissue_voxels") else NA,
            a.get("skeleton_voxels", NA), a.get("vessels_extracted", NA), a.get("vessels_cleaned", NA),
            t.get("samples", NA), e.get("repeats", 0)))
    lines.append("")

    lines += ["### Stage times (seconds, best of the repetitions)", "",
              "| size | read | skeletonize | extract | clean | write | territories: read | territories | territories: write | analyze process | territories process |",
              "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for e in sizes:
        if "error" in e:
            lines.append("| %d^3 | %s |" % (e["size"], e["error"]) + " |" * 9)
            continue
        row = [fmt(stage(e, "analyze", s)) for s in ("read", "skeletonize", "extract", "clean", "write")]
        row += [fmt(stage(e, "territories", s)) for s in ("read", "territories", "write")]
        row += [fmt(e.get(g, {}).get("process_seconds"), 2) for g in ("analyze", "territories")]
        lines.append("| %d^3 | %s |" % (e["size"], " | ".join(row)))
    errors = ["%d^3 %s: %s" % (e["size"], g, e[g]["error"]) for e in sizes for g in ("analyze", "territories")
              if "error" in e.get(g, {})]
    lines += [""] + ["- " + x for x in errors] + ([""] if errors else [])

    lines += ["### Peak memory (MB of resident memory)", "",
              "The `--times` table gives each stage's own peak of resident memory (the process's high-water "
              "mark is reset when the stage starts); it includes what earlier stages still hold and the "
              "process's libraries. The process columns are the whole process's peak as the kernel reports it.", "",
              "| size | read | skeletonize | extract | clean | write | territories: read | territories | territories: write | analyze process | territories process |",
              "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for e in sizes:
        if "error" in e:
            continue
        row = [fmt(stage(e, "analyze", s, "peak_mb"), 0) for s in ("read", "skeletonize", "extract", "clean", "write")]
        row += [fmt(stage(e, "territories", s, "peak_mb"), 0) for s in ("read", "territories", "write")]
        row += [fmt(e.get(g, {}).get("process_peak_mb"), 0) for g in ("analyze", "territories")]
        lines.append("| %d^3 | %s |" % (e["size"], " | ".join(row)))
    lines.append("")

    lines += ["### Peers on the same phantom data", "",
              "Ratios are peer time / our time (above 1: ours is faster). scikit-image: `skeletonize_3d` "
              "(bench/skeleton/skimage_skeletonize.py; only the call is timed) against our skeletonize stage. "
              "cKDTree: build plus one k = 1 query per tissue voxel with `workers=1` "
              "(bench/territory/ckdtree_peer.py) on the tree's centre-line samples, against our territories "
              "stage (which searches k = 3 for its tie-break, so the k = 3 peer is shown too); at 384^3 and "
              "above it answers a contiguous run of the tissue voxels and its time is scaled to all of them. "
              "`max diff` is the largest difference between its k = 1 distances and our distance volume.", "",
              "| size | skeletonize | scikit-image | ratio | aim >= 3x | territories | cKDTree k=1 | ratio | aim >= 1x | cKDTree k=3 | ratio k=3 | max diff | extract / skeletonize | aim < 1 |",
              "|---:|---:|---:|---:|:--|---:|---:|---:|:--|---:|---:|---:|---:|:--|"]
    for e in sizes:
        if "error" in e:
            continue
        ours_s, ours_t, ours_x = stage(e, "analyze", "skeletonize"), stage(e, "territories", "territories"), \
            stage(e, "analyze", "extract")
        sk, kd = e.get("skimage", {}), e.get("ckdtree", {})
        r_s = ratio(sk.get("seconds"), ours_s)
        r_t = ratio(kd.get("seconds"), ours_t)
        r_t3 = ratio(kd.get("seconds_k3"), ours_t)
        r_x = ratio(ours_x, ours_s)
        aim_s = "n/a below 256^3" if e["size"] < 256 else verdict(None if r_s is None else r_s >= 3.0)
        kd_time = fmt(kd.get("seconds"))
        if kd.get("extrapolated"):
            kd_time += " (%d queries)" % kd["queries"]
        lines.append("| %d^3 | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            e["size"], fmt(ours_s), fmt(sk.get("seconds")) if "seconds" in sk else sk.get("error", NA),
            fmt(r_s, 2), aim_s, fmt(ours_t), kd_time if "seconds" in kd else kd.get("error", NA),
            fmt(r_t, 2), verdict(None if r_t is None else r_t >= 1.0), fmt(kd.get("seconds_k3")), fmt(r_t3, 2),
            "%.3g" % kd["max_abs_diff"] if "max_abs_diff" in kd else NA,
            fmt(r_x, 3), verdict(None if r_x is None else r_x < 1.0)))
    lines.append("")

    lines += ["### Skeletonization memory aim", "",
              "Aim: peak below 5 bytes per volume voxel plus 150 bytes per object voxel. In the tool the "
              "skeletonize stage's figure is the process's peak during that stage, which includes the "
              "process's libraries and what the tool holds besides the skeletonizer, so it is an upper bound; "
              "bench_skeleton below measures the skeletonizer alone.", "",
              "| size | budget (MB) | tool: peak during skeletonize (MB) | upper bound within budget | scikit-image process peak (MB) |",
              "|---:|---:|---:|:--|---:|"]
    for e in sizes:
        if "error" in e:
            continue
        vox = e.get("phantom", {}).get("vessel_voxels")
        peak = stage(e, "analyze", "skeletonize", "peak_mb")
        budget = (5.0 * float(e["size"]) ** 3 + 150.0 * vox) / 1048576.0 if vox else None
        ok = None if budget is None or peak is None else peak <= budget
        lines.append("| %d^3 | %s | %s | %s | %s |" % (e["size"], fmt(budget, 0), fmt(peak, 0),
                                                     NA if ok is None else "yes" if ok else "no (not decisive)",
                                                     fmt(e.get("skimage", {}).get("peak_mb"), 0)))
    lines.append("")
    return lines


MODULES = [
    ("bench_conversion", "Volume conversion (512^3 int16 to uint8, extrema) against memcpy; aims: conversion within 3x, extrema within 2x of memcpy."),
    ("bench_skeleton", "SelleSkeletonizer::skeletonize on phantoms with scikit-image as the peer; aims: >= 3x faster than scikit-image at 256^3 and above, peak below 5 B/voxel + 150 B/object voxel, time linear in object voxels."),
    ("bench_extraction", "getTree/getTreeDF on the phantoms' skeletons; aim: less time than the skeletonization of the same phantom, linear in skeleton voxels."),
    ("bench_postprocessing", "cleanTree on 10,000 vessels and relabel of a 512^3 16-bit volume; aim: relabel within 4x of a plain copy."),
    ("bench_territory", "computeSuppliedTissue on 128^3-384^3 tissue against 10k and 100k samples, with cKDTree (one worker) as the peer; aim: at least as fast as cKDTree."),
    ("bench_surfacebench", "Surface Bench stages for 50k-800k points against 20k-200k triangles, with CloudCompare's c2m distance as the peer; aim: our distance stage faster."),
]


def table_rows(text, must_have):
    """Rows of a whitespace-separated table printed by a module benchmark,
    as {column: text}, under the first header line that names all of
    `must_have`; rows start with a number."""
    rows, header = [], None
    for line in text.splitlines():
        tokens = line.split()
        if header is None:
            if tokens and tokens[0] == "size" and all(c in tokens for c in must_have):
                header = tokens
            continue
        if not tokens or not re.match(r"^\d+$", tokens[0]):
            if rows:
                break
            continue
        rows.append(dict(zip(header, tokens)))
    return rows


def skeleton_module_rows(results):
    """bench_skeleton's summary: size, with or without the distance field,
    peak and budget (MB), ratio to scikit-image."""
    return table_rows(read_text(os.path.join(results, "bench_skeleton.log")), ("peak_MB", "budget_MB", "ratio"))


def territory_module_rows(results):
    """bench_territory's rows: (size, samples, ratio to cKDTree k = 1, ratio to k = 3)."""
    rows = []
    lines = read_text(os.path.join(results, "bench_territory.log")).splitlines()
    for i, line in enumerate(lines):
        tokens = line.split()
        if len(tokens) >= 11 and tokens[0].isdigit() and tokens[1].isdigit():
            try:
                k1 = float(tokens[-1])
            except ValueError:
                continue
            k3 = None
            if i + 1 < len(lines):
                m = re.search(r"ratio to cKDTree with k = 3: ([0-9.]+)", lines[i + 1])
                k3 = float(m.group(1)) if m else None
            rows.append((int(tokens[0]), int(tokens[1]), k1, k3))
    return rows


def aims_section(report, results):
    sizes = [e for e in report.get("sizes", []) if "error" not in e]
    lines = ["## Aims at a glance", ""]

    def listing(pairs):
        return ", ".join(pairs) if pairs else NA

    # Skeletonization against scikit-image at 256^3 and above.
    tool = [(e["size"], ratio(e.get("skimage", {}).get("seconds"), stage(e, "analyze", "skeletonize")))
            for e in sizes if e["size"] >= 256]
    tool = [(n, r) for n, r in tool if r is not None]
    module = []
    for row in skeleton_module_rows(results):
        try:
            if int(row["size"]) >= 256 and row.get("field", "yes") == "yes" and float(row["ratio"]) > 0:
                module.append((int(row["size"]), float(row["ratio"])))
        except (KeyError, ValueError):
            pass
    every = [r for _, r in tool + module]
    lines.append("- Skeletonization at least 3x faster than scikit-image at 256^3 and above: %s; ratios: tool %s; "
                 "bench_skeleton %s." % (verdict(min(every) >= 3.0 if every else None),
                                         listing(["%d^3 %.2fx" % t for t in tool]),
                                         listing(["%d^3 %.2fx" % t for t in module])))
    # Skeletonizer memory.
    mem = []
    for row in skeleton_module_rows(results):
        try:
            if row.get("field", "yes") == "yes":
                mem.append((int(row["size"]), float(row["peak_MB"]), float(row["budget_MB"])))
        except (KeyError, ValueError):
            pass
    lines.append("- Skeletonizer peak memory below 5 B per volume voxel + 150 B per object voxel (bench_skeleton, "
                 "skeletonizer alone): %s; %s." % (verdict(all(p <= b for _, p, b in mem) if mem else None),
                                                   listing(["%d^3 %.0f of %.0f MB" % m for m in mem])))
    # Extraction against skeletonization.
    ext = [(e["size"], ratio(stage(e, "analyze", "extract"), stage(e, "analyze", "skeletonize"))) for e in sizes]
    ext = [(n, r) for n, r in ext if r is not None]
    lines.append("- Tree extraction faster than the skeletonization of the same phantom: %s; extract / skeletonize: "
                 "%s." % (verdict(max(r for _, r in ext) < 1.0 if ext else None),
                          listing(["%d^3 %.3f" % t for t in ext])))
    # Territories against cKDTree with one worker.
    ter = [(e["size"], ratio(e.get("ckdtree", {}).get("seconds"), stage(e, "territories", "territories")),
            ratio(e.get("ckdtree", {}).get("seconds_k3"), stage(e, "territories", "territories"))) for e in sizes]
    ter = [t for t in ter if t[1] is not None]
    mod = territory_module_rows(results)
    every = [t[1] for t in ter] + [t[2] for t in mod]
    lines.append("- Territories at least as fast as scipy's cKDTree with one worker (k = 1): %s; ratios: tool %s; "
                 "bench_territory %s. Against cKDTree with k = 3 (the same search): tool %s; bench_territory %s."
                 % (verdict(min(every) >= 1.0 if every else None),
                    listing(["%d^3 %.2fx" % (n, r) for n, r, _ in ter]),
                    listing(["%d^3/%dk %.2fx" % (n, s // 1000, r) for n, s, r, _ in mod]),
                    listing(["%d^3 %.2fx" % (n, r) for n, _, r in ter if r is not None]),
                    listing(["%d^3/%dk %.2fx" % (n, s // 1000, r) for n, s, _, r in mod if r is not None])))
    # Goals the module benchmarks judge themselves ("... goal ... met/MISSED").
    for name, _ in MODULES:
        for line in read_text(os.path.join(results, name + ".log")).splitlines():
            if re.search(r"\bgoal\b.*\b(met|MISSED|missed|not met)\b", line) or \
               re.search(r"\b(aim|goal)s?\b.*:\s*(met|MISSED|not met)\b", line):
                lines.append("- %s: `%s`" % (name, " ".join(line.split())))
    # Relabeling against a plain copy of the same bytes.
    post = read_text(os.path.join(results, "bench_postprocessing.log"))
    copy = [benchmark_ms(m) for m in re.finditer(r"^BM_CopyVolumeBytes\S*\s+([0-9.]+) (ns|us|ms|s)\b", post, re.M)]
    relabel = re.search(r"^BM_RelabelInPlace\S*\s+([0-9.]+) (ns|us|ms|s)\b", post, re.M)
    if copy and relabel:
        r = benchmark_ms(relabel) / min(copy)
        lines.append("- Relabeling of a 512^3 16-bit volume within 4x of a plain copy (bench_postprocessing): %s; "
                     "%.2fx the copy time." % (verdict(r <= 4.0), r))
    else:
        lines.append("- Relabeling within 4x of a plain copy (bench_postprocessing): %s." % NA)
    # Surface Bench distances against CloudCompare's c2m.
    pairs, current = [], {}
    for line in read_text(os.path.join(results, "bench_surfacebench.log")).splitlines():
        m = re.match(r"^(.+?/.+?tri)\s+(ours: STL \+ distances|CloudCompare c2m \(total\))\s+([0-9.]+) s", line)
        if m:
            current.setdefault(m.group(1).strip(), {})[m.group(2)[:4]] = float(m.group(3))
    for label, t in current.items():
        if "ours" in t and "Clou" in t and t["ours"] > 0:
            pairs.append((label, t["Clou"] / t["ours"]))
    lines.append("- Surface Bench: our surface loading and distances faster than CloudCompare's c2m "
                 "(bench_surfacebench; CloudCompare's time includes its start and reading the files): %s; "
                 "CloudCompare / ours: %s."
                 % (verdict(min(r for _, r in pairs) > 1.0 if pairs else None),
                    listing(["%s %.2fx" % p for p in pairs])))
    lines += ["- The other aims of the module benchmarks (linear growth, per-voxel costs): see their sections below.", ""]
    return lines


def benchmark_ms(match):
    """A Google Benchmark time and unit as milliseconds."""
    return float(match.group(1)) * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[match.group(2)]


def module_section(results, quick):
    status = {}
    for line in read_text(os.path.join(results, "modules.tsv")).splitlines():
        fields = line.split("\t")
        if fields and fields[0]:
            status[fields[0]] = fields[1:] + [""] * 3
    lines = ["## Module benchmarks", ""]
    if not status:
        return lines + ["Not run.", ""]
    lines += ["| benchmark | status | seconds | peak RSS (MB) |", "|:--|:--|---:|---:|"]
    for name, _ in MODULES:
        s = status.get(name)
        if s is None:
            lines.append("| %s | not run | | |" % name)
        else:
            verdict_text = s[0] if s[0] == "ok" else "%s: %s" % (NA, s[0])
            lines.append("| %s | %s | %s | %s |" % (name, verdict_text, s[1],
                                                    "%.0f" % (int(s[2]) / 1024.0) if s[2].isdigit() else ""))
    lines.append("")
    if quick:
        lines += ["(Quick run: fewer sizes and shorter runs than `./run bench`.)", ""]
    for name, what in MODULES:
        if name not in status:
            continue
        lines += ["### %s" % name, "", what, ""]
        log = [l.rstrip() for l in read_text(os.path.join(results, name + ".log")).splitlines()
               if not PREAMBLE.match(l)]
        if status[name][0] == "not built":
            lines += ["%s (not built in this build folder)." % NA, ""]
            continue
        if status[name][0] != "ok":
            lines += ["%s (%s); the last lines it printed:" % (NA, status[name][0]), ""]
            log = log[-15:]
        lines += ["```"] + (log or ["(no output)"]) + ["```", ""]
    return lines


def report_sections(results):
    """The Markdown sections written by bench/sections/*.sh, in name order."""
    folder = os.path.join(results, "sections")
    lines = []
    if not os.path.isdir(folder):
        return lines
    for name in sorted(os.listdir(folder)):
        if name.endswith(".md"):
            lines += read_text(os.path.join(folder, name)).rstrip().splitlines() + [""]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--elapsed", type=int, default=0)
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()

    report = {"sizes": [], "error": "not run"}
    text = read_text(os.path.join(args.results, "pipeline.json"))
    if text:
        try:
            report = json.loads(text)
        except ValueError:
            report = {"sizes": [], "error": "%s (unreadable figures)" % NA}

    lines = ["# Benchmark results", "",
             "Generated by `./run bench` (bench/run-all.sh)%s; do not edit by hand. The whole run took %d min %d s."
             % (", quick run" if args.quick else "", args.elapsed // 60, args.elapsed % 60), "",
             "## Machine", "", "| | |", "|:--|:--|"]
    lines += ["| %s | %s |" % (k, v) for k, v in machine(args.build, args.results)]
    lines += ["", "Times are wall-clock. The library's stages (skeletonize, extract, clean, territories) and the "
              "peers (scikit-image, cKDTree with one worker) run on one thread; ITK may use more threads to read "
              "and write images, and the Surface Bench distance stage uses all cores.", ""]
    lines += aims_section(report, args.results)
    lines += ["## Pipeline: `ramulus` on phantoms", ""]
    lines += pipeline_section(report)
    lines += module_section(args.results, args.quick)
    lines += report_sections(args.results)

    tmp = args.out + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines).rstrip() + "\n")
    os.replace(tmp, args.out)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
