#!/usr/bin/python3
"""Where the tree length a result misses goes: the truth centre-line that no
result sample comes within tol(r) of (the complement of the tree-length
detected of metrics.py), split by vessel radius class and by kind of loss:

  whole leaf     a leaf branch (no children) of which nothing is detected
                 beyond its parent's tube (the first max(tol, parent radius)
                 of it lies within reach of the parent's centre-line):
                 removed as a spur, cleaned away, or never thinned
  whole inner    the same for a branch with children
  leaf tip       the undetected run that reaches a leaf branch's end
  junction       the undetected run that starts at a branch's start (at its
                 parent's end: the skeleton cuts the corner of a bifurcation)
  middle         any other undetected run (a break in the result)

Shares are of the counted truth length (metrics.py: gaps the phantom cut
are not counted), so the rows add up to 1 - TLD.

usage: breakdown.py PHANTOM_DIR [RESULT.swc | ANALYSIS_DIR | peer] ...
  PHANTOM_DIR holds ground_truth.json and vessels.nii.gz (`ramulus phantom`);
  each further argument is a result: our tree.swc (or the folder holding it),
  or `peer` for the peer pipeline run on the phantom.
"""
import os
import sys

import numpy as np
from scipy.spatial import cKDTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "pipeline"))

import centrelines  # noqa: E402
import metrics  # noqa: E402

KINDS = ("whole leaf", "whole inner", "leaf tip", "junction", "middle")
# Radius classes in voxels (geometric mean voxel size).
CLASSES = ((0.0, 1.5), (1.5, 2.5), (2.5, 4.0), (4.0, float("inf")))


def breakdown(truth, graph, step=None):
    """{kind: [share per radius class]}, the TLD, and the counted length per
    radius class (share of the whole)."""
    step = step or 0.25 * float(truth.spacing.min())
    tp, tr, tid, _, tprad, talong, _, tw = truth.samples(step)
    counted = ~truth.in_gaps(tp)
    tw = np.where(counted, tw, 0.0)
    tol = np.maximum(tr, truth.largest_voxel)
    rp = centrelines.sample_graph(graph, step)[0]
    detected = cKDTree(rp).query(tp)[0] <= tol if len(rp) else np.zeros(len(tp), bool)
    total = tw.sum()
    rclass = np.zeros(len(tp), dtype=int)
    for k, (lo, hi) in enumerate(CLASSES):
        rclass[(tr >= lo * truth.mean_voxel) & (tr < hi * truth.mean_voxel)] = k
    kind = np.full(len(tp), -1)
    leaf = {b["id"]: not b["children"] for b in truth.branches}
    for b in truth.branches:
        sel = np.flatnonzero(tid == b["id"])
        if len(sel) == 0:
            continue
        sel = sel[np.argsort(talong[sel])]
        miss = ~detected[sel] & counted[sel]
        if not miss.any():
            continue
        if not (detected[sel] & counted[sel]).any():
            kind[sel[miss]] = 0 if leaf[b["id"]] else 1
            continue
        # Runs of misses along the branch.
        k = 0
        while k < len(sel):
            if not miss[k]:
                k += 1
                continue
            j = k
            while j < len(sel) and miss[j]:
                j += 1
            if j == len(sel) and leaf[b["id"]]:
                # Nothing found beyond the parent's tube: the whole leaf.
                start = talong[sel[k]]
                label = 0 if start <= max(tol[sel[k]], tprad[sel[k]]) + step else 2
            elif k == 0:
                label = 3
            else:
                label = 4
            kind[sel[k:j]] = label
            k = j
    table = {}
    for n, name in enumerate(KINDS):
        table[name] = [float(tw[(kind == n) & (rclass == c)].sum() / total) for c in range(len(CLASSES))]
    per_class = [float(tw[rclass == c].sum() / total) for c in range(len(CLASSES))]
    return table, float((tw * detected).sum() / total), per_class


def read_result(arg, phantom_dir):
    if arg == "peer":
        import nifti
        import peer_pipeline
        mask, voxel = nifti.read(os.path.join(phantom_dir, "vessels.nii.gz"))
        return peer_pipeline.run(np.asarray(mask), voxel, {"portal": None})
    path = os.path.join(arg, "tree.swc") if os.path.isdir(arg) else arg
    return centrelines.read_swc(path)


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    truth = metrics.Truth(os.path.join(sys.argv[1], "ground_truth.json"))
    header = ["r < 1.5", "1.5-2.5", "2.5-4", ">= 4", "all"]
    for arg in sys.argv[2:]:
        table, tld, per_class = breakdown(truth, read_result(arg, sys.argv[1]))
        print("%s: TLD %.4f" % (arg, tld))
        print("  %-12s %s" % ("loss", " ".join("%8s" % h for h in header)))
        print("  %-12s %s" % ("(length)", " ".join("%8.4f" % v for v in per_class + [sum(per_class)])))
        for name in KINDS:
            row = table[name]
            print("  %-12s %s" % (name, " ".join("%8.4f" % v for v in row + [sum(row)])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
