"""The forest of vessel trees that ramulus.analyze returns.

A Forest holds every tree of a run; vessel ids are unique across the forest.
Positions are physical coordinates in mm (the image's origin and direction
applied, as in the tool's .vtp, SWC and GraphML files).
"""
from dataclasses import dataclass, field
from typing import Dict, List, Optional

import numpy as np

#: Vessel type codes (the ``type`` of a vessel): its vessel system.
TYPE_NAMES = {1: "hepatic", 2: "portal"}


@dataclass
class Vessel:
    """One vessel between two branchings (or a branching and an end).

    id, parent (-1 for a tree's root vessel), tree (index of its tree),
    type (1 hepatic, 2 portal), segment (the segment map's label it was
    annotated with, 0 for none), resection_status (1 undefined, 2 kept, 3
    resected), cyclic_id (the
    vessel a cycle closes at, -1 for none), cyclic_element (the element of
    vessel cyclic_id where the cycle closes), points ((N, 3) float64, mm),
    radii ((N,) mm, from the Euclidean distance map of the segmentation),
    diameters ((N,) mm, the library's own estimate), length (centre-line
    length, mm), straight_length (first to last point, mm), tortuosity
    (length / straight_length; 1 for a vessel without extent), children (ids).
    """

    id: int
    parent: int
    tree: int
    type: int
    segment: int
    resection_status: int
    cyclic_id: int
    cyclic_element: int
    points: np.ndarray
    radii: np.ndarray
    diameters: np.ndarray
    length: float
    straight_length: float
    tortuosity: float
    children: List[int] = field(default_factory=list)


@dataclass
class Tree:
    """One connected vessel tree.

    index (its place in the forest), system (its vessel system's name), type,
    root (id of its root vessel), vessel_ids (its vessels in preorder),
    root_voxel (voxel indices (x, y, z) of its inlet), root_from_start (rooted
    at the caller's start point), skeleton_voxels, extracted_vessels (before
    spur removal and cleaning), removed_spurs.
    """

    index: int
    system: str
    type: int
    root: int
    vessel_ids: List[int]
    root_voxel: tuple
    root_from_start: bool
    skeleton_voxels: int
    extracted_vessels: int
    removed_spurs: int


class Forest:
    """Every vessel tree of an analysis.

    trees: list of Tree; vessels: dict id -> Vessel; spacing, origin,
    direction: the geometry of the segmentation the forest came from.
    """

    def __init__(self, native):
        self._native = native
        spacing, origin, direction, extent = native.geometry()
        self.spacing = tuple(spacing)
        self.origin = tuple(origin)
        self.direction = np.asarray(direction, dtype=float).reshape(3, 3)
        self.extent = tuple(extent)
        vessels = [Vessel(**v) for v in native.vessels()]
        self.vessels: Dict[int, Vessel] = {v.id: v for v in vessels}
        for v in vessels:
            if v.parent in self.vessels:
                self.vessels[v.parent].children.append(v.id)
        ids_of_tree: Dict[int, List[int]] = {}
        for v in vessels:
            ids_of_tree.setdefault(v.tree, []).append(v.id)
        self.trees: List[Tree] = []
        for info in native.trees():
            ids = ids_of_tree.get(info["index"], [])
            root = next((i for i in ids if self.vessels[i].parent == -1), -1)
            self.trees.append(Tree(root=root, vessel_ids=ids, **info))

    @classmethod
    def _from_native(cls, native):
        return cls(native)

    @property
    def skeleton(self) -> np.ndarray:
        """The 0/1 skeleton of every vessel system (uint8, the input's axes)."""
        return self._native.skeleton()

    def write(self, folder: str) -> None:
        """Write the files `ramulus analyze` writes into folder (created if missing): tree.txt and
        its geometry, centrelines.vtp, vessels.csv, tree.swc, tree.graphml, skeleton.nii.gz."""
        self._native.write(str(folder))

    def __len__(self):
        return len(self.vessels)

    def __repr__(self):
        return "<ramulus.Forest: %d trees, %d vessels, %.1f mm of centre-line>" % (
            len(self.trees), len(self.vessels), sum(v.length for v in self.vessels.values()))

    def to_records(self) -> List[dict]:
        """One dict per vessel, tree by tree in preorder (ready for pandas.DataFrame), with the
        columns of the tool's vessels.csv (plus segment and resection_status)."""
        rows = []
        for v in self.vessels.values():
            n = len(v.points)
            first = v.points[0] if n else np.zeros(3)
            last = v.points[-1] if n else np.zeros(3)
            diameters = 2.0 * v.radii
            rows.append({
                "id": v.id, "parent_id": v.parent, "elements": n, "length_mm": v.length,
                "mean_diameter_mm": float(diameters.mean()) if n else 0.0,
                "min_diameter_mm": float(diameters.min()) if n else 0.0,
                "max_diameter_mm": float(diameters.max()) if n else 0.0,
                "cyclic_id": v.cyclic_id, "tree": v.tree, "type": v.type,
                "start_x": float(first[0]), "start_y": float(first[1]), "start_z": float(first[2]),
                "end_x": float(last[0]), "end_y": float(last[1]), "end_z": float(last[2]),
                "straight_length_mm": v.straight_length, "tortuosity": v.tortuosity,
                "mean_radius_mm": float(v.radii.mean()) if n else 0.0,
                "library_mean_radius_mm": float(v.diameters.mean()) / 2.0 if n else 0.0,
                "cyclic_element": v.cyclic_element,
                "segment": v.segment, "resection_status": v.resection_status,
            })
        return rows

    def to_networkx(self):
        """The forest as a networkx DiGraph with the nodes, edges and attributes of the tool's
        tree.graphml (read back with networkx.read_graphml): branch and end points as nodes (x, y,
        z in mm, diameter), vessels as edges from the parent's end to their own end (kind
        "vessel", vessel_id, parent_id, cyclic_id, elements, length, mean_diameter, segment,
        type, tree, library_mean_diameter), cycles as edges of kind "cycle" (cyclic_element).
        Vessel edges also carry their points ((N, 3), mm) and radii ((N,), mm)."""
        import os
        import tempfile

        import networkx as nx

        with tempfile.TemporaryDirectory(prefix="ramulus-") as folder:
            path = os.path.join(folder, "tree.graphml")
            self._native.write_graphml(path)
            graph = nx.read_graphml(path)
        for _, _, data in graph.edges(data=True):
            if data.get("kind") == "vessel":
                vessel = self.vessels[data["vessel_id"]]
                data["points"] = vessel.points
                data["radii"] = vessel.radii
        return graph
