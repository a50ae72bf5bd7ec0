"""The accuracy evaluation (bench/accuracy) on small phantoms: the metrics
against oracles built from the ground truth itself, and one end-to-end
run of ours and the peer so that the benchmark keeps working."""
import os
import subprocess
import sys

import numpy as np
import pytest

HERE = os.environ.get("RAMULUS_ACCURACY_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "bench", "accuracy")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "pipeline"))

import centrelines  # noqa: E402
import metrics  # noqa: E402
import nifti  # noqa: E402
import peer_pipeline  # noqa: E402

TOOL = os.environ.get("RAMULUS_TOOL", "ramulus")


def phantom(folder, *options, size=64, seed=2):
    subprocess.run([TOOL, "phantom", "--out", str(folder), "--size", str(size), "--seed", str(seed), "--quiet"]
                   + list(options), check=True)
    truth = metrics.Truth(os.path.join(str(folder), "ground_truth.json"))
    mask, _ = nifti.read(os.path.join(str(folder), "vessels.nii.gz"))
    return truth, np.asarray(mask)


def truth_graph(truth, keep=lambda branch: True, radius_scale=1.0):
    """The ground truth as a result graph: one node per distinct point, so
    that children share their parent's end node."""
    nodes, positions, radii, edges = {}, [], [], []

    def node(point, radius):
        key = tuple(np.round(point, 4))
        if key not in nodes:
            nodes[key] = len(positions)
            positions.append(point)
            radii.append(radius)
        return nodes[key]

    for b in truth.branches:
        if not keep(b):
            continue
        ids = [node(p, b["radius"] * radius_scale) for p in b["points"]]
        edges.extend(zip(ids[:-1], ids[1:]))
    return centrelines.Graph(positions, radii, np.full(len(positions), centrelines.PORTAL), edges)


@pytest.fixture(scope="module")
def clean(tmp_path_factory):
    folder = tmp_path_factory.mktemp("clean")
    truth, mask = phantom(folder)
    return folder, truth, mask


def test_the_ground_truth_itself_scores_perfectly(clean):
    _, truth, mask = clean
    m = metrics.evaluate(truth, truth_graph(truth), mask)
    assert m["tld"] == pytest.approx(1.0)
    assert m["precision"] == pytest.approx(1.0)
    assert m["branches_detected"] == 1.0
    assert m["bifurcations_detected"] == 1.0
    assert m["spurious_branches"] == 0
    assert m["radius_error"] == pytest.approx(0.0)
    assert m["leaf_end_offset"] == pytest.approx(0.0, abs=1e-6)
    assert m["components_present"] == m["components"] == 2
    # Radii 10 % too large are 10 % too large.
    assert metrics.evaluate(truth, truth_graph(truth, radius_scale=1.1), mask)["radius_error"] == pytest.approx(0.1)


def test_missing_trees_and_added_spurs_are_counted(clean):
    _, truth, mask = clean
    tree0 = [b for b in truth.branches if b["tree"] == 0]
    length0 = sum(b["length"] for b in tree0)
    total = sum(b["length"] for b in truth.branches)
    m = metrics.evaluate(truth, truth_graph(truth, keep=lambda b: b["tree"] == 0), mask)
    assert m["tld"] == pytest.approx(length0 / total, abs=0.01)
    assert m["precision"] == pytest.approx(1.0)
    assert m["components_present"] == 1
    # A side branch from the middle of the thickest vessel out to its wall and
    # beyond: one spurious branch, and the part outside costs precision.
    g = truth_graph(truth)
    root = truth.branches[0]
    a, b = np.array(root["points"][0]), np.array(root["points"][1])
    middle = 0.5 * (a + b)
    out = np.cross(b - a, [0.0, 0.0, 1.0])
    out = middle + 2.0 * root["radius"] * out / np.linalg.norm(out)
    positions = np.vstack([g.positions, middle, out])
    n = len(g.positions)
    edges = [tuple(e) for e in g.edges] + [(n, n + 1)]
    # Split the root's first edge at the middle so the spur meets a junction.
    first = (0, 1) if (0, 1) in edges else None
    if first:
        edges.remove(first)
        edges += [(0, n), (n, 1)]
    spurred = centrelines.Graph(positions, np.append(g.radii, [root["radius"], 1.0]),
                                np.full(n + 2, centrelines.PORTAL), edges)
    s = metrics.evaluate(truth, spurred, mask)
    assert s["spurious_branches"] == 1
    assert s["tld"] == pytest.approx(1.0)
    assert s["precision"] < 1.0


def test_gaps_are_left_out_of_the_truth_and_dangling_cycles_are_found(tmp_path):
    truth, mask = phantom(tmp_path / "gaps", "--gaps", "2", size=96, seed=3)
    assert len(truth.degradations["gaps"]) == 2
    full = truth_graph(truth)
    m = metrics.evaluate(truth, full, mask)
    assert m["tld"] == pytest.approx(1.0)
    assert m["components"] == 4
    tp = truth.samples(0.25)[0]
    assert truth.in_gaps(tp).any()
    rows = [{"id": "1", "cyclic_id": "-1"}, {"id": "2", "cyclic_id": "1"}, {"id": "3", "cyclic_id": "7"}]
    assert [r["id"] for r in centrelines.dangling_cycle_references(rows)] == ["3"]


def test_a_label_image_of_two_systems_scores_each_system_by_its_type(tmp_path):
    truth, mask = phantom(tmp_path / "systems", "--systems", size=96, seed=3)
    assert set(np.unique(mask)) == {0, 1, 2}
    assert [(s["name"], s["label"]) for s in truth.systems] == [("portal", 1), ("hepatic", 2)]
    g = truth_graph(truth)
    # Every node typed portal: the hepatic system is not found as hepatic.
    m = metrics.evaluate(truth, g, mask)
    assert m["systems_tld"]["portal"] == pytest.approx(1.0)
    assert m["systems_tld"]["hepatic"] == 0.0
    first_hepatic = min(i for i, b in enumerate(truth.branches) if b["tree"] == 1)
    assert first_hepatic > 0


def test_branches_of_a_graph_run_between_ends_and_junctions():
    # A Y with a loop hanging from one arm, and a junction cluster of two
    # touching junction nodes.
    positions = [(0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 1, 0), (3, -1, 0), (4, 2, 0), (4, -2, 0), (5, 0, 0)]
    edges = [(0, 1), (1, 2), (2, 3), (2, 4), (3, 5), (4, 6), (3, 4)]
    g = centrelines.Graph(positions, np.ones(8), np.full(8, 2), edges)
    lengths = sorted(len(b) for b in g.branches())
    # 0-1-2, 2-3, 2-4, 3-5, 4-6; the junction-to-junction edges 2-3, 2-4 and
    # 3-4 belong to the cluster.
    assert lengths == [2, 2, 3]
    ring = centrelines.Graph([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], np.ones(4), np.full(4, 2),
                             [(0, 1), (1, 2), (2, 3), (3, 0)])
    assert [len(b) for b in ring.branches()] == [5]


def test_ours_and_the_peer_run_end_to_end_on_a_small_phantom(clean):
    folder, truth, mask = clean
    out = os.path.join(str(folder), "analysis")
    subprocess.run([TOOL, "analyze", os.path.join(str(folder), "vessels.nii.gz"), "--out", out, "--quiet"],
                   check=True)
    swc = os.path.join(out, "tree.swc")
    ours = metrics.evaluate(truth, centrelines.read_swc(swc), mask,
                            csv_rows=centrelines.read_vessels_csv(os.path.join(out, "vessels.csv")), swc_path=swc)
    _, spacing = nifti.read(os.path.join(str(folder), "vessels.nii.gz"))
    peer = metrics.evaluate(truth, peer_pipeline.run(mask, spacing, {"portal": None}), mask)
    for m in (ours, peer):
        assert 0.5 < m["tld"] <= 1.0
        assert 0.9 < m["precision"] <= 1.0
        assert m["radius_error"] is not None and abs(m["radius_error"]) < 0.5
    assert ours["dangling_cycle_references"] >= 0


def test_the_loss_breakdown_adds_up_and_names_what_was_dropped(clean):
    # The truth less some whole leaves, or with the last 3 mm of other leaves
    # cut: all the missed length is whole leaves' in the first case and
    # tips' in the second, and the rows add up to 1 - TLD.
    import breakdown
    _, truth, _ = clean
    leaves = [b for b in truth.branches if not b["children"]]
    dropped = {b["id"] for b in leaves[::3]}
    cut = {b["id"] for b in leaves[1::3] if b["length"] > 4.5}
    assert dropped and cut

    def shortened(b):
        if b["id"] not in cut:
            return b
        points = np.array(b["points"], dtype=float)
        end = points[-1] - 3.0 * (points[-1] - points[-2]) / np.linalg.norm(points[-1] - points[-2])
        return dict(b, points=np.vstack([points[:-1], end]).tolist())

    kept = metrics.Truth.__new__(metrics.Truth)
    kept.__dict__.update(truth.__dict__)
    kept.branches = [shortened(b) for b in truth.branches]
    for graph, kind in ((truth_graph(truth, keep=lambda b: b["id"] not in dropped), "whole leaf"),
                        (truth_graph(kept), "leaf tip")):
        table, tld, per_class = breakdown.breakdown(truth, graph)
        assert sum(per_class) == pytest.approx(1.0)
        assert sum(sum(row) for row in table.values()) == pytest.approx(1.0 - tld, abs=1e-9)
        assert 1.0 - tld > 1e-3  # something was lost
        assert sum(table[kind]) == pytest.approx(1.0 - tld, abs=1e-3), kind
