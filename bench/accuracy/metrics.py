"""Tree-extraction metrics of a centre-line graph against a phantom's ground
truth (`ground_truth.json` of `ramulus phantom`), in the manner of the
tree-extraction challenges. All lengths in mm; the truth and the result are
both sampled every `step` mm (see centrelines.py).

Definitions (tol(r) = max(r, largest voxel size) for a vessel of radius r):
  tree-length detected (TLD)  share of the truth centre-line length with a
                              result sample within tol(r); centre-line inside
                              the gaps cut by the phantom is not counted
                              (nothing there can be found)
  precision                   share of the result length within tol(r) of the
                              truth centre-line (r of the nearest truth point)
  branches detected           share of truth branches with at least half of
                              their length detected
  bifurcations detected       share of truth bifurcations with a result
                              junction (a node of degree 3 or more) within
                              max(parent radius, 2 voxels)
  spurious branches           result branches (paths between end points and
                              junctions) for which less truth centre-line
                              than half their own length has them as its
                              nearest detection: side branches to the
                              surface, bushes around cavities, bridges;
                              also counted alone: those with an end point
                              (spurs), without the little loops and pieces
                              between junctions
  radius error                median of (result - truth) / truth over detected
                              truth samples of radius >= 1.5 voxels (geometric
                              mean voxel size), away from the branch ends
                              (one parent radius after the start, one radius
                              before the end); also the median absolute value
  leaf-end offset             median distance from the end of each detected
                              truth leaf branch to the nearest result end point
  components present          26-connected components of the segmentation
                              (per label in a label image) of at least
                              MIN_COMPONENT voxels with a result sample in or
                              next to them
  systems                     per labelled system, the TLD counted with the
                              result samples of that system's type only
  cycles                      (ours) vessels with a cyclic_id, beside the
                              cycles the phantom's bridges close
  dangling cycle references   (ours) rows of vessels.csv whose cyclic_id names
                              no vessel of the file, and such cycles in the
                              SWC header
"""
import json

import numpy as np
from scipy import ndimage
from scipy.spatial import cKDTree

import centrelines

MIN_COMPONENT = 50
# Expected result type of each labelled system (SWC column 2).
SYSTEM_TYPES = {"portal": centrelines.PORTAL, "hepatic": centrelines.HEPATIC}


class Truth:
    def __init__(self, path):
        with open(path) as f:
            self.data = json.load(f)
        d = self.data
        self.spacing = np.array(d["voxel_size"], dtype=float)
        self.size = tuple(d["size"])
        self.largest_voxel = float(self.spacing.max())
        self.mean_voxel = float(np.prod(self.spacing) ** (1.0 / 3.0))
        self.branches = d["branches"]
        self.bifurcations = d["bifurcations"]
        self.degradations = d.get("degradations", {})
        self.systems = d["systems"]

    def samples(self, step):
        """Points every `step` mm along every branch: points, radius, branch
        id, tree, parent radius, arc position, branch length, length each
        sample stands for."""
        pts, rad, ids, trees, prad, along, lengths, weights = [], [], [], [], [], [], [], []
        for b in self.branches:
            poly = np.array(b["points"], dtype=float)
            parent_radius = self.branches[b["parent"]]["radius"] if b["parent"] >= 0 else 0.0
            start = 0.0
            total = centrelines.path_length(poly)
            for a, c in zip(poly[:-1], poly[1:]):
                length = float(np.linalg.norm(c - a))
                if length == 0.0:
                    continue
                k = max(1, int(np.ceil(length / step)))
                t = (np.arange(k) + 0.5) / k
                pts.append(a[None, :] + t[:, None] * (c - a)[None, :])
                along.append(start + t * length)
                start += length
                n = k
                rad.append(np.full(n, b["radius"]))
                ids.append(np.full(n, b["id"]))
                trees.append(np.full(n, b["tree"]))
                prad.append(np.full(n, parent_radius))
                lengths.append(np.full(n, total))
                weights.append(np.full(n, length / k))
        cat = np.concatenate
        return cat(pts), cat(rad), cat(ids), cat(trees), cat(prad), cat(along), cat(lengths), cat(weights)

    def in_gaps(self, points):
        """Truth points inside a gap the phantom cut."""
        inside = np.zeros(len(points), dtype=bool)
        for g in self.degradations.get("gaps", []):
            r = self.branches[g["branch"]]["radius"] + self.largest_voxel
            d = points - np.array(g["centre"])
            direction = np.array(g["direction"])
            along = d @ direction
            lateral = np.linalg.norm(d - along[:, None] * direction[None, :], axis=1)
            inside |= (np.abs(along) <= 0.5 * g["width"]) & (lateral <= r)
        return inside

    def label_of_tree(self):
        return {s["tree"]: (s["name"], s["label"]) for s in self.systems}


def components(mask):
    """Labels of the 26-connected components of each value of a label image
    (one numbering for all), and their sizes; a background ring of one voxel
    around each component carries its label too, so that a centre-line point
    just outside still finds it."""
    labels = np.zeros(mask.shape, dtype=np.int32)
    count = 0
    for value in np.unique(mask):
        if value == 0:
            continue
        lab, n = ndimage.label(mask == value, structure=np.ones((3, 3, 3), dtype=bool))
        labels[lab > 0] = lab[lab > 0] + count
        count += n
    sizes = np.bincount(labels.ravel(), minlength=count + 1)
    grown = ndimage.grey_dilation(labels, size=(3, 3, 3))
    near = np.where(labels > 0, labels, grown)
    return near, sizes


def evaluate(truth, graph, mask, step=None, csv_rows=None, swc_path=None, component_labels=None):
    """All metrics of one result graph; `mask` is the segmentation [z, y, x]
    the result came from."""
    step = step or 0.25 * float(truth.spacing.min())
    tol_floor = truth.largest_voxel
    tp, tr, tid, ttree, tprad, talong, tlen, tw = truth.samples(step)
    rp, rr, rbranch, rtype, rw = centrelines.sample_graph(graph, step)
    # Centre-line in the phantom's gaps counts nowhere.
    counted = ~truth.in_gaps(tp)
    tw = np.where(counted, tw, 0.0)
    tol = np.maximum(tr, tol_floor)
    out = {"truth_length": float(tw.sum()), "result_length": float(rw.sum())}
    branches = graph.branches()
    out["result_branches"] = len(branches)

    if len(rp) == 0:
        out.update({"tld": 0.0, "precision": 0.0, "branches_detected": 0.0, "bifurcations_detected": 0.0,
                    "spurious_branches": 0, "radius_error": None, "radius_abs_error": None,
                    "leaf_end_offset": None})
        detected = np.zeros(len(tp), dtype=bool)
    else:
        rtree = cKDTree(rp)
        dist, nearest = rtree.query(tp)
        detected = dist <= tol
        out["tld"] = float((tw * detected).sum() / max(1e-12, tw.sum()))

        ttree_kd = cKDTree(tp)
        rdist, rnear = ttree_kd.query(rp)
        correct = rdist <= tol[rnear]
        out["precision"] = float((rw * correct).sum() / max(1e-12, rw.sum()))

        # Branches detected.
        ids = np.unique(tid)
        share = {}
        for i in ids:
            sel = (tid == i) & counted
            share[int(i)] = float((tw[sel] * detected[sel]).sum() / tw[sel].sum()) if tw[sel].sum() > 0 else 1.0
        out["branches_detected"] = float(np.mean([share[int(i)] >= 0.5 for i in ids]))

        # Bifurcations detected.
        junctions = graph.junctions()
        if truth.bifurcations and len(junctions):
            jt = cKDTree(graph.positions[junctions])
            hits = 0
            for bif in truth.bifurcations:
                d, _ = jt.query(bif["point"])
                hits += d <= max(bif["radius"], 2.0 * truth.largest_voxel)
            out["bifurcations_detected"] = hits / len(truth.bifurcations)
        else:
            out["bifurcations_detected"] = 0.0 if truth.bifurcations else 1.0

        # Spurious branches: matched truth length per result branch.
        matched = np.zeros(len(branches))
        hit = detected & counted
        hit_branch = rbranch[nearest[hit]]
        keep = hit_branch >= 0
        np.add.at(matched, hit_branch[keep], tw[hit][keep])
        spurious = terminal = 0
        for index, path in enumerate(branches):
            length = centrelines.path_length(graph.positions[path])
            if matched[index] < 0.5 * length:
                spurious += 1
                terminal += graph.degree[path[0]] == 1 or graph.degree[path[-1]] == 1
        out["spurious_branches"] = int(spurious)
        out["spurious_end_branches"] = int(terminal)

        # Radius error away from the branch ends.
        thick = tr >= 1.5 * truth.mean_voxel
        inner = (talong >= np.maximum(tprad, tr)) & (talong <= tlen - tr)
        sel = detected & thick & inner & counted
        if sel.any():
            rel = (rr[nearest[sel]] - tr[sel]) / tr[sel]
            out["radius_error"] = float(np.median(rel))
            out["radius_abs_error"] = float(np.median(np.abs(rel)))
            out["radius_samples"] = int(sel.sum())
        else:
            out["radius_error"] = out["radius_abs_error"] = None

        # Leaf-end offset.
        leaves = graph.leaves()
        offsets = []
        if len(leaves):
            lt = cKDTree(graph.positions[leaves])
            for b in truth.branches:
                if b["children"] or share.get(b["id"], 0.0) < 0.5:
                    continue
                d, _ = lt.query(b["points"][-1])
                offsets.append(d)
        out["leaf_end_offset"] = float(np.median(offsets)) if offsets else None

    # Components present.
    near, sizes = component_labels if component_labels is not None else components(mask)
    big = set(int(i) for i in np.flatnonzero(sizes >= MIN_COMPONENT) if i > 0)
    found = set()
    if len(rp):
        spacing = truth.spacing
        idx = np.rint(rp / spacing[None, :]).astype(int)
        for axis in range(3):
            idx[:, axis] = np.clip(idx[:, axis], 0, truth.size[axis] - 1)
        found = set(int(v) for v in np.unique(near[idx[:, 2], idx[:, 1], idx[:, 0]]) if v > 0)
    out["components"] = len(big)
    out["components_present"] = len(big & found)

    # Systems of a label image.
    if truth.degradations.get("label_systems"):
        systems = {}
        names = truth.label_of_tree()
        for tree, (name, label) in names.items():
            expected = SYSTEM_TYPES.get(name)
            sel = (ttree == tree) & counted
            of_type = rtype == expected if expected is not None else np.zeros(len(rtype), dtype=bool)
            if of_type.any() and sel.any():
                d, _ = cKDTree(rp[of_type]).query(tp[sel])
                systems[name] = float((tw[sel] * (d <= tol[sel])).sum() / tw[sel].sum())
            else:
                systems[name] = 0.0
        out["systems_tld"] = systems

    # Cycles the phantom's bridges close: each bridge is an edge between two
    # trees (a loop one from a tree to itself); cycles = edges - trees +
    # connected groups of trees.
    trees = sorted({b["tree"] for b in truth.branches})
    group = {t: t for t in trees}

    def root(t):
        while group[t] != t:
            t = group[t]
        return t

    bridges = truth.degradations.get("contacts", [])
    if truth.degradations.get("label_systems"):
        # Analysed per label, a bridge between two systems closes nothing.
        bridges = [c for c in bridges if c["kind"] == "loop"]
    for c in bridges:
        a, b = (truth.branches[i]["tree"] for i in c["branches"])
        group[root(a)] = root(b)
    out["truth_cycles"] = len(bridges) - len(trees) + len({root(t) for t in trees})

    # Cycle references (our outputs only).
    if csv_rows is not None:
        out["dangling_cycle_references"] = len(centrelines.dangling_cycle_references(csv_rows))
        out["cycles"] = sum(1 for r in csv_rows if int(r.get("cyclic_id", -1)) != -1)
    if swc_path is not None:
        cycles, vessels = centrelines.swc_cycle_references(swc_path)
        out["dangling_swc_cycles"] = sum(1 for a, b in cycles if a not in vessels or b not in vessels)
    return out
