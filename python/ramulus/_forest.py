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
    type (1 hepatic, 2 portal), segment, resection_status, cyclic_id (the
    vessel a cycle closes at, -1 for none), points ((N, 3) float64, mm),
    radii ((N,) mm, from the Euclidean distance map of the segmentation),
    diameters ((N,) mm, the library's own estimate).
    """

    id: int
    parent: int
    tree: int
    type: int
    segment: int
    resection_status: int
    cyclic_id: int
    points: np.ndarray
    radii: np.ndarray
    diameters: np.ndarray
    children: List[int] = field(default_factory=list)

    @property
    def length(self) -> float:
        """Centre-line length in mm (sum of the distances between consecutive points)."""
        if len(self.points) < 2:
            return 0.0
        return float(np.linalg.norm(np.diff(self.points, axis=0), axis=1).sum())

    @property
    def chord(self) -> float:
        """Straight-line distance in mm between the first and the last point."""
        if len(self.points) < 2:
            return 0.0
        return float(np.linalg.norm(self.points[-1] - self.points[0]))

    @property
    def tortuosity(self) -> float:
        """Length divided by chord (1 for a straight vessel; NaN without a chord)."""
        chord = self.chord
        return self.length / chord if chord > 0 else float("nan")


@dataclass
class Tree:
    """One connected vessel tree: its index, root vessel id and vessel ids in preorder."""

    index: int
    root: int
    vessel_ids: List[int]
    system: str


class Forest:
    """Every vessel tree of an analysis.

    trees: list of Tree; vessels: dict id -> Vessel; spacing, origin,
    direction: the geometry of the segmentation the forest came from.
    """

    def __init__(self, vessels: List[Vessel], spacing, origin, direction, extent, native=None):
        self.vessels: Dict[int, Vessel] = {v.id: v for v in vessels}
        for v in vessels:
            if v.parent in self.vessels:
                self.vessels[v.parent].children.append(v.id)
        self.spacing = tuple(spacing)
        self.origin = tuple(origin)
        self.direction = np.asarray(direction, dtype=float).reshape(3, 3)
        self.extent = tuple(extent)
        self._native = native
        by_tree: Dict[int, List[int]] = {}
        for v in vessels:
            by_tree.setdefault(v.tree, []).append(v.id)
        self.trees: List[Tree] = []
        for index in sorted(by_tree):
            ids = by_tree[index]
            root = next(i for i in ids if self.vessels[i].parent == -1)
            system = TYPE_NAMES.get(self.vessels[root].type, str(self.vessels[root].type))
            self.trees.append(Tree(index=index, root=root, vessel_ids=ids, system=system))

    def __len__(self):
        return len(self.vessels)

    def __repr__(self):
        return "<ramulus.Forest: %d trees, %d vessels, %.1f mm of centre-line>" % (
            len(self.trees), len(self.vessels), sum(v.length for v in self.vessels.values()))

    def to_records(self) -> List[dict]:
        """One dict per vessel (ready for pandas.DataFrame): the columns of the tool's vessels.csv."""
        rows = []
        for v in self.vessels.values():
            first = v.points[0] if len(v.points) else (np.nan,) * 3
            last = v.points[-1] if len(v.points) else (np.nan,) * 3
            rows.append({
                "id": v.id, "parent": v.parent, "tree": v.tree, "type": v.type,
                "segment": v.segment, "resection_status": v.resection_status,
                "cyclic_id": v.cyclic_id, "elements": len(v.points), "length_mm": v.length,
                "chord_mm": v.chord, "tortuosity": v.tortuosity,
                "mean_radius_mm": float(np.mean(v.radii)) if len(v.radii) else float("nan"),
                "mean_diameter_mm": float(np.mean(v.diameters)) if len(v.diameters) else float("nan"),
                "start_x": float(first[0]), "start_y": float(first[1]), "start_z": float(first[2]),
                "end_x": float(last[0]), "end_y": float(last[1]), "end_z": float(last[2]),
            })
        return rows

    def to_networkx(self):
        """A networkx MultiGraph: branch and end points as nodes (attributes x, y, z in mm),
        vessels as edges (attributes as in to_records, plus points and radii), cycles as extra
        edges of kind "cycle"."""
        import networkx as nx

        graph = nx.MultiGraph()
        node_of = {}

        def node(point):
            key = tuple(np.round(point, 4))
            if key not in node_of:
                node_of[key] = len(node_of)
                graph.add_node(node_of[key], x=float(point[0]), y=float(point[1]), z=float(point[2]))
            return node_of[key]

        records = {r["id"]: r for r in self.to_records()}
        for v in self.vessels.values():
            if len(v.points) == 0:
                continue
            a, b = node(v.points[0]), node(v.points[-1])
            graph.add_edge(a, b, key=v.id, kind="vessel", points=v.points, radii=v.radii, **records[v.id])
        for v in self.vessels.values():
            if v.cyclic_id != -1 and v.cyclic_id in self.vessels and len(v.points):
                other = self.vessels[v.cyclic_id]
                if len(other.points):
                    graph.add_edge(node(v.points[-1]), node(other.points[-1]), kind="cycle",
                                   vessel_id=v.id, cyclic_id=v.cyclic_id)
        return graph
