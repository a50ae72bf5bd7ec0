#!/usr/bin/python3
"""The typical peer pipeline for vessel trees from a segmentation, as a user
would script it with scikit-image, scipy and networkx:
  1. scikit-image's 3-D thinning (`skeletonize_3d`) of each vessel system
     (each label of a label image, or the whole binary segmentation);
  2. a graph of the skeleton voxels, an edge between 26-neighbours weighted
     by their distance in mm (networkx), without the long side of each
     triangle (where a diagonal step has a shorter way round, as in a
     corner of the skeleton), so that the graph's paths follow the skeleton;
  3. radii from scipy's exact Euclidean distance transform in mm (the value
     at each skeleton voxel: its distance to the nearest background voxel);
  4. pruning: a side branch (from an end point to the first junction) shorter
     than twice the radius at its junction is removed, repeated until none is.

usage: peer_pipeline.py SEGMENTATION.nii[.gz] OUT.npz [--labels portal=1,hepatic=2]
Writes the pruned graph (positions in mm, radii, types, edges) to OUT.npz;
the accuracy evaluation times this whole process.
"""
import os
import sys

import networkx as nx
import numpy as np
from scipy import ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "pipeline"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "skeleton"))

import centrelines  # noqa: E402
from skimage_skeletonize import skeletonize  # noqa: E402  (scikit-image's 3-D thinning, any release)


TYPE_OF_SYSTEM = {"portal": centrelines.PORTAL, "hepatic": centrelines.HEPATIC}


def skeleton_graph(skeleton, spacing):
    """networkx graph of the skeleton voxels [z, y, x]; node attribute
    `zyx`, edge weight the distance in mm (spacing is x, y, z)."""
    coords = np.argwhere(skeleton)
    index = np.full(skeleton.shape, -1, dtype=np.int32)
    index[tuple(coords.T)] = np.arange(len(coords), dtype=np.int32)
    graph = nx.Graph()
    graph.add_nodes_from(range(len(coords)))
    step_zyx = np.array([spacing[2], spacing[1], spacing[0]], dtype=float)
    shape = np.array(skeleton.shape)
    for dz in (-1, 0, 1):
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                offset = np.array([dz, dy, dx])
                # Each neighbour pair once: offsets after (0, 0, 0) in order.
                if (dz, dy, dx) <= (0, 0, 0):
                    continue
                neighbour = coords + offset
                inside = np.all((neighbour >= 0) & (neighbour < shape), axis=1)
                j = np.full(len(coords), -1, dtype=np.int64)
                j[inside] = index[tuple(neighbour[inside].T)]
                ok = j >= 0
                weight = float(np.linalg.norm(offset * step_zyx))
                graph.add_weighted_edges_from(
                    (int(a), int(b), weight) for a, b in zip(np.flatnonzero(ok), j[ok]))
    # The long side of a triangle goes: both other sides are shorter.
    longest = []
    for a, b, w in graph.edges(data="weight"):
        for c in nx.common_neighbors(graph, a, b):
            if graph[a][c]["weight"] < w and graph[b][c]["weight"] < w:
                longest.append((a, b))
                break
    graph.remove_edges_from(longest)
    return graph, coords


def prune(graph, radius):
    """Removes side branches shorter than twice the radius at their junction
    until none is left; returns how many were removed."""
    removed = 0
    changed = True
    while changed:
        changed = False
        for leaf in [n for n in graph.nodes if graph.degree(n) == 1]:
            if leaf not in graph or graph.degree(leaf) != 1:
                continue
            path, length, previous, current = [leaf], 0.0, None, leaf
            while True:
                following = [n for n in graph.neighbors(current) if n != previous]
                if len(following) != 1:
                    break
                nxt = following[0]
                length += graph[current][nxt]["weight"]
                previous, current = current, nxt
                if graph.degree(current) != 2:
                    break
                path.append(current)
            if graph.degree(current) >= 3 and length < 2.0 * radius[current]:
                graph.remove_nodes_from(path)
                removed += 1
                changed = True
    return removed


def run(mask, spacing, systems):
    """The pruned graph of every system: `systems` maps a name to its label
    (None: the whole binary mask, typed portal)."""
    positions, radii, types, edges = [], [], [], []
    offset = 0
    for name, label in systems.items():
        vessel = mask != 0 if label is None else mask == label
        if not vessel.any():
            continue
        skeleton = skeletonize(vessel.astype(np.uint8)) != 0
        distance = ndimage.distance_transform_edt(vessel, sampling=(spacing[2], spacing[1], spacing[0]))
        graph, coords = skeleton_graph(skeleton, spacing)
        radius = distance[tuple(coords.T)]
        prune(graph, radius)
        nodes = sorted(graph.nodes)
        renumber = {n: i + offset for i, n in enumerate(nodes)}
        zyx = coords[nodes]
        positions.append(np.stack([zyx[:, 2] * spacing[0], zyx[:, 1] * spacing[1], zyx[:, 0] * spacing[2]], axis=1))
        radii.append(radius[nodes])
        types.append(np.full(len(nodes), TYPE_OF_SYSTEM.get(name, centrelines.PORTAL)))
        edges.extend((renumber[a], renumber[b]) for a, b in graph.edges)
        offset += len(nodes)
    if not positions:
        return centrelines.Graph(np.zeros((0, 3)), [], [], np.zeros((0, 2)))
    return centrelines.Graph(np.concatenate(positions), np.concatenate(radii), np.concatenate(types),
                             np.array(edges, dtype=np.int64).reshape(-1, 2))


def parse_systems(text):
    if not text:
        return {"portal": None}
    systems = {}
    for item in text.split(","):
        name, label = item.split("=")
        systems[name] = int(label)
    return systems


def main(argv):
    args = argv[1:]
    labels = None
    if "--labels" in args:
        at = args.index("--labels")
        labels = args[at + 1]
        del args[at:at + 2]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    import nifti
    mask, spacing = nifti.read(args[0])
    graph = run(np.asarray(mask), spacing, parse_systems(labels))
    np.savez(args[1], positions=graph.positions, radii=graph.radii, types=graph.types, edges=graph.edges)
    return 0


def load(path):
    data = np.load(path)
    return centrelines.Graph(data["positions"], data["radii"], data["types"], data["edges"])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
