#!/usr/bin/env bash
# Report section: tree iterator walks over one vessel with 1k to 1M children
# (bench_iterators), next to the walk that scans the child list for each
# next sibling. usage: iterators.sh BUILD_DIR OUT_MD QUICK(0|1)
set -euo pipefail
build=$1 out=$2 quick=${3:-0}
bin="$build/bench/model/bench_iterators"
if [ ! -x "$bin" ]; then
  printf '## Tree iterators on a wide tree\n\nnot available (bench_iterators is not built)\n' > "$out"
  exit 0
fi
min_time=0.5
[ "$quick" = 1 ] && min_time=0.05
json=$(mktemp)
trap 'rm -f "$json"' EXIT
load=$(cut -d' ' -f1-3 /proc/loadavg)
# Best of 3 repetitions per size.
"$bin" --benchmark_min_time="$min_time" --benchmark_repetitions=3 --benchmark_format=json \
  --benchmark_filter='^BM_[A-Za-z]+/[0-9]+$' > "$json"
/usr/bin/python3 - "$json" "$out" "$load" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
best = {}
for b in data["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name, n = b["run_name"].split("/")
    ms = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6
    key = (name, int(n))
    best[key] = min(best.get(key, ms), ms)
kinds = [("BM_Preorder", "preorder"), ("BM_Postorder", "postorder"), ("BM_Leaf", "leaf"),
         ("BM_PreorderScanningSiblings", "preorder, sibling found by scanning the list")]
sizes = sorted({n for (_, n) in best})
lines = ["## Tree iterators on a wide tree", "",
         "Whole walks over the root of a tree with N leaf children (each its own vessel), through the "
         "tree's iterators, next to a preorder walk that finds each next sibling by scanning the parent's "
         "child list (the step before child positions were kept in the nodes; run up to 64k children). "
         "Best of 3 repetitions; machine load " + sys.argv[3] + ".", "",
         "| children N | " + " | ".join(label + " ms" for _, label in kinds) + " | preorder ns per node |",
         "|---:|" + "---:|" * (len(kinds) + 1)]
for n in sizes:
    cells = []
    for k, _ in kinds:
        cells.append("%.2f" % best[(k, n)] if (k, n) in best else "")
    per = "%.0f" % (best[("BM_Preorder", n)] * 1e6 / (n + 1)) if ("BM_Preorder", n) in best else ""
    lines.append("| %d | %s | %s |" % (n, " | ".join(cells), per))
small, big = min(sizes), max(n for (k, n) in best if k == "BM_Preorder")
t_small, t_big = best[("BM_Preorder", small)], best[("BM_Preorder", big)]
ratio = (t_big / t_small) / (big / small)
scan_n = max(n for (k, n) in best if k == "BM_PreorderScanningSiblings")
speedup = best[("BM_PreorderScanningSiblings", scan_n)] / best[("BM_Preorder", scan_n)] if ("BM_Preorder", scan_n) in best else float("nan")
mid = 65536
t_mid = best[("BM_Preorder", mid)]
growth = (t_big / (big + 1)) / (t_mid / (mid + 1))
lines += ["", "Time per node grows %.1fx from %d to %d children and %.1fx from %d to %d (each handle copy "
          "looks its vessel up in the shared count table, which grows with the number of vessels); a "
          "quadratic walk would grow %dx and %dx. At %d children the scanning walk takes %.0fx as long as "
          "the preorder iterator." % ((t_big / (big + 1)) / (t_small / (small + 1)), small, big, growth, mid, big,
                                      big // small, big // mid, scan_n, speedup), "",
          "Aims: preorder walk of 1M children in linear time: %.0f ms for %d children, time per node from "
          "64k to 1M children within 2x (%.2fx): %s" % (t_big, big, growth, "met" if growth < 2 and t_big < 1000 else "**not met**")]
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
PY
