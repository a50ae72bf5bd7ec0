"""The Markdown section of the accuracy evaluation (evaluate.py's JSON):
one table per case with ours and the peer side by side, the timing, and
the aims of the vessel-tree accuracy work with their figures."""
import subprocess

import evaluate

SPACING_TITLES = {"iso": "1 x 1 x 1 mm", "aniso": "0.8 x 0.8 x 1.6 mm"}


def mean(values):
    values = [v for v in values if v is not None]
    return sum(values) / len(values) if values else None


def fmt(value, digits=3):
    if value is None:
        return "n/a"
    if isinstance(value, int):
        return str(value)
    return ("%." + str(digits) + "f") % value


def summary(results, side, key, worst=min, digits=3):
    values = [r[side].get(key) for r in results if side in r and "error" not in r[side]]
    values = [v for v in values if v is not None]
    if not values:
        return "n/a"
    if len(values) == 1:
        return fmt(values[0], digits)
    return "%s (worst %s)" % (fmt(mean(values), digits), fmt(worst(values), digits))


def total(results, side, key):
    values = [r[side].get(key) for r in results if side in r and "error" not in r[side]]
    return sum(v for v in values if v is not None) if values else None


def percent(value):
    return "n/a" if value is None else "%+.1f %%" % (100.0 * value)


def case_table(results):
    lines = ["| metric | ours | peer |", "|---|---|---|"]
    rows = [("tree-length detected", "tld", min), ("precision", "precision", min),
            ("branches detected", "branches_detected", min), ("bifurcations detected", "bifurcations_detected", min)]
    for title, key, worst in rows:
        lines.append("| %s | %s | %s |" % (title, summary(results, "ours", key, worst), summary(results, "peer", key, worst)))
    lines.append("| spurious branches (per phantom) | %s | %s |" % (
        summary(results, "ours", "spurious_branches", max, 1), summary(results, "peer", "spurious_branches", max, 1)))
    lines.append("| of them with an end point (spurs) | %s | %s |" % (
        summary(results, "ours", "spurious_end_branches", max, 1),
        summary(results, "peer", "spurious_end_branches", max, 1)))
    for side in ("ours", "peer"):
        for r in results:
            m = r.get(side, {})
            if m.get("truth_length"):
                m["length_ratio"] = m["result_length"] / m["truth_length"]
    lines.append("| result length / truth length | %s | %s |" % (
        summary(results, "ours", "length_ratio", max, 2), summary(results, "peer", "length_ratio", max, 2)))
    lines.append("| result branches (per phantom) | %s | %s |" % (
        summary(results, "ours", "result_branches", max, 1), summary(results, "peer", "result_branches", max, 1)))

    def radius(side, key):
        values = [r[side].get(key) for r in results if side in r and "error" not in r[side]]
        values = [v for v in values if v is not None]
        if not values:
            return "n/a"
        worst = max(values, key=abs)
        return percent(mean(values)) + ("" if len(values) == 1 else " (worst %s)" % percent(worst))

    lines.append("| radius error, median relative (r >= 1.5 voxels) | %s | %s |" % (radius("ours", "radius_error"),
                                                                                  radius("peer", "radius_error")))
    lines.append("| radius error, median absolute | %s | %s |" % (radius("ours", "radius_abs_error"),
                                                                 radius("peer", "radius_abs_error")))
    lines.append("| leaf-end offset, median (mm) | %s | %s |" % (
        summary(results, "ours", "leaf_end_offset", max, 2), summary(results, "peer", "leaf_end_offset", max, 2)))

    def present(side):
        p, n = total(results, side, "components_present"), total(results, side, "components")
        return "n/a" if n is None else "%d of %d" % (p, n)

    lines.append("| components present (all seeds) | %s | %s |" % (present("ours"), present("peer")))
    if any("systems_tld" in r.get("ours", {}) or "systems_tld" in r.get("peer", {}) for r in results):
        for name in ("portal", "hepatic"):
            cells = []
            for side in ("ours", "peer"):
                values = [r[side]["systems_tld"].get(name) for r in results if "systems_tld" in r.get(side, {})]
                cells.append("n/a" if not values else "%s (worst %s)" % (fmt(mean(values)), fmt(min(values)))
                             if len(values) > 1 else fmt(values[0]))
            lines.append("| %s system: length detected with its own type | %s | %s |" % (name, cells[0], cells[1]))
    if any(r.get("ours", {}).get("truth_cycles") for r in results):
        lines.append("| cycles: vessels with a cyclic_id / closed by the phantom's bridges (all seeds) | %s / %s | |" % (
            fmt(total(results, "ours", "cycles")), fmt(total(results, "ours", "truth_cycles"))))
    dangling = total(results, "ours", "dangling_cycle_references")
    swc = total(results, "ours", "dangling_swc_cycles")
    lines.append("| dangling cycle references, vessels.csv / SWC (all seeds) | %s / %s | (none: no cycle ids) |" % (
        fmt(dangling), fmt(swc)))
    errors = ["seed %d: %s" % (r["seed"], r.get("error") or r.get("ours", {}).get("error")) for r in results
              if "error" in r or "error" in r.get("ours", {})]
    if errors:
        lines.append("")
        lines.append("Failed: " + "; ".join(errors))
    return "\n".join(lines)


def verdict(ok):
    return "met" if ok else "**not met**"


def aims(report):
    cases = [r for r in report["cases"] if "error" not in r and "error" not in r.get("ours", {})]
    parts = []

    def of(case_names, side="ours"):
        return [r for r in cases if r["case"] in case_names and side in r]

    clean = of(["clean"])
    if clean:
        tld = min(r["ours"]["tld"] for r in clean)
        precision = min(r["ours"]["precision"] for r in clean)
        parts.append("clean TLD >= 0.98 and precision >= 0.98 (worst phantom): %s (%.3f, %.3f)" % (
            verdict(tld >= 0.98 and precision >= 0.98), tld, precision))
    for name in ("flips", "cavities"):
        noisy = of([name])
        if noisy:
            ours = sum(r["ours"]["spurious_branches"] for r in noisy)
            peer = sum(r["peer"]["spurious_branches"] for r in noisy)
            ours_end = sum(r["ours"].get("spurious_end_branches", 0) for r in noisy)
            peer_end = sum(r["peer"].get("spurious_end_branches", 0) for r in noisy)
            tld = min(r["ours"]["tld"] for r in noisy)
            parts.append("%s: spurious branches <= peer and TLD >= 0.97: %s (%d vs %d in all phantoms, spurs %d vs "
                         "%d; worst TLD %.3f)" % (evaluate.CASES[name][0], verdict(ours <= peer and tld >= 0.97), ours,
                                                 peer, ours_end, peer_end, tld))
    present = sum(r["ours"]["components_present"] for r in cases)
    components = sum(r["ours"]["components"] for r in cases)
    parts.append("every component present: %s (%d of %d)" % (verdict(present == components), present, components))
    systems = of(["systems"])
    if systems:
        worst = min(min(r["ours"].get("systems_tld", {"portal": 0.0, "hepatic": 0.0}).values()) for r in systems)
        parts.append("both labelled systems present (each with its own type, at least half its length): %s "
                     "(worst %.3f)" % (verdict(worst >= 0.5), worst))
    dangling = sum(r["ours"].get("dangling_cycle_references", 0) + r["ours"].get("dangling_swc_cycles", 0)
                   for r in cases)
    parts.append("zero dangling cycle references: %s (%d)" % (verdict(dangling == 0), dangling))
    radius = [r["ours"]["radius_error"] for r in clean if r["ours"].get("radius_error") is not None]
    if radius:
        worst = max(radius, key=abs)
        parts.append("radius error within +-5 %% on the clean phantoms: %s (worst %s)" % (
            verdict(abs(worst) <= 0.05), percent(worst)))
    t = report.get("timing", {})
    if "speedup" in t:
        parts.append("analyze >= 5x faster than the peer at %d^3: %s (%.1fx)" % (t["size"], verdict(t["speedup"] >= 5.0),
                                                                                t["speedup"]))
    return "Aims: " + "; ".join(parts) + "."


def commit():
    try:
        return subprocess.run(["git", "-C", evaluate.HERE, "log", "-1", "--format=%h %s"], capture_output=True,
                              text=True, timeout=30).stdout.strip()[:100]
    except (OSError, subprocess.SubprocessError):
        return "unknown"


def section(report):
    out = ["## Accuracy of the vessel trees against phantom ground truth", ""]
    seeds = ", ".join(str(s) for s in report["seeds"])
    out.append("`ramulus analyze` (its `tree.swc` and `vessels.csv`) and the typical peer pipeline (scikit-image "
               "`skeletonize_3d`, a networkx graph of the skeleton with 26-connectivity, scipy "
               "`distance_transform_edt` radii, side branches shorter than 2 radii pruned; "
               "bench/accuracy/peer_pipeline.py) on the same `ramulus phantom` data, in the same run, measured "
               "against the phantom's centre-lines (metric definitions in bench/accuracy/metrics.py). "
               "%d^3 voxels, seeds %s; a value is the mean over the seeds with the worst in brackets. "
               "Code: %s. Load %s at the start, %s at the end." % (
                   report["size"], seeds, commit(), report["load_start"], report["load_end"]))
    groups = {}
    for r in report["cases"]:
        groups.setdefault((r["case"], r["spacing"]), []).append(r)
    for case in evaluate.CASES:
        for spacing in evaluate.SPACINGS:
            results = groups.get((case, spacing))
            if not results:
                continue
            out.append("")
            command = next((r.get("our_command") for r in results if r.get("our_command")), "")
            phantom_options = " ".join(evaluate.CASES[case][1]) or "(none)"
            seeds = "" if len(results) == len(report["seeds"]) else " (seed %s)" % ", ".join(
                str(r["seed"]) for r in results)
            out.append("### %s, %s%s" % (evaluate.CASES[case][0], SPACING_TITLES[spacing], seeds))
            out.append("")
            out.append("Phantom: `ramulus phantom %s`; ours: `%s`." % (phantom_options, command))
            out.append("")
            out.append(case_table(results))
    t = report.get("timing", {})
    out.append("")
    out.append("### End-to-end time at %d^3 (clean, seed 1, best of %d)" % (t.get("size", 0), t.get("repeats", 0)))
    out.append("")
    if "error" in t:
        out.append("Not available: %s" % t["error"])
    else:
        out.append("| pipeline | seconds | all runs |")
        out.append("|---|---|---|")
        out.append("| `ramulus analyze` | %.2f | %s |" % (t["ours"], ", ".join("%.2f" % v for v in t["ours_all"])))
        out.append("| peer (skeletonize_3d + graph + EDT + pruning) | %.2f | %s |" % (
            t["peer"], ", ".join("%.2f" % v for v in t["peer_all"])))
        out.append("")
        out.append("Ratio peer / ours: %.1fx." % t["speedup"])
    out.append("")
    out.append(aims(report))
    out.append("")
    return "\n".join(out)
