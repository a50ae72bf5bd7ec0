"""Centre-line graphs and their samples, the common form in which the
accuracy evaluation compares a phantom's ground truth with what a pipeline
found (ours from `tree.swc`, the peer from its skeleton graph).

A graph is a set of nodes (positions in mm, radius in mm, system type) and
undirected edges. Its *branches* are the maximal paths between nodes whose
degree is not 2 (end points and junctions); a closed loop without such nodes
is one branch. Junction nodes that touch each other (the little clusters a
26-connected skeleton forms where vessels meet) count as one junction: an
edge between two of them belongs to no branch.

*Samples* are points every `step` mm along the edges, each with its radius
(interpolated), its branch and its system, so that lengths are counted by
samples and every pipeline is measured on the same footing.
"""
import numpy as np

# System types as the tools write them (SWC column 2): 1 hepatic, 2 portal.
HEPATIC, PORTAL = 1, 2


class Graph:
    def __init__(self, positions, radii, types, edges):
        self.positions = np.asarray(positions, dtype=float).reshape(-1, 3)
        self.radii = np.asarray(radii, dtype=float).reshape(-1)
        self.types = np.asarray(types, dtype=int).reshape(-1)
        self.edges = np.asarray(edges, dtype=np.int64).reshape(-1, 2)
        n = len(self.positions)
        self.degree = np.bincount(self.edges.ravel(), minlength=n) if n else np.zeros(0, int)
        self._branches = None

    def __len__(self):
        return len(self.positions)

    def adjacency(self):
        neighbours = [[] for _ in range(len(self))]
        for a, b in self.edges:
            neighbours[a].append(b)
            neighbours[b].append(a)
        return neighbours

    def branches(self):
        """Lists of node indices, one per branch, in path order."""
        if self._branches is not None:
            return self._branches
        neighbours = self.adjacency()
        key = self.degree != 2
        used = set()
        branches = []

        def edge_id(a, b):
            return (a, b) if a < b else (b, a)

        for start in np.flatnonzero(key):
            for nxt in neighbours[start]:
                if edge_id(start, nxt) in used:
                    continue
                path = [start, nxt]
                used.add(edge_id(start, nxt))
                while not key[path[-1]]:
                    a, b = path[-2], path[-1]
                    following = [c for c in neighbours[b] if c != a]
                    c = following[0] if following else None
                    if c is None or edge_id(b, c) in used:
                        break
                    used.add(edge_id(b, c))
                    path.append(c)
                # Junction to junction in one step: part of a junction
                # cluster, not a branch.
                if len(path) == 2 and self.degree[path[0]] >= 3 and self.degree[path[1]] >= 3:
                    continue
                branches.append(path)
        # Closed loops of degree-2 nodes only.
        for a, b in self.edges:
            if edge_id(a, b) in used:
                continue
            path = [a, b]
            used.add(edge_id(a, b))
            while path[-1] != path[0]:
                x, y = path[-2], path[-1]
                following = [c for c in neighbours[y] if c != x and edge_id(y, c) not in used]
                if not following:
                    break
                used.add(edge_id(y, following[0]))
                path.append(following[0])
            branches.append(path)
        self._branches = branches
        return branches

    def leaves(self):
        return np.flatnonzero(self.degree == 1)

    def junctions(self):
        return np.flatnonzero(self.degree >= 3)


def path_length(positions):
    if len(positions) < 2:
        return 0.0
    return float(np.linalg.norm(np.diff(positions, axis=0), axis=1).sum())


def sample_graph(graph, step):
    """Samples every `step` mm along the edges: (points, radii, branch index
    or -1, type, length each sample stands for). Each edge gives
    ceil(length / step) samples at the middles of equal pieces."""
    branch_of_edge = {}
    for index, path in enumerate(graph.branches()):
        for a, b in zip(path[:-1], path[1:]):
            branch_of_edge[(a, b) if a < b else (b, a)] = index
    points, radii, branch, types, weights = [], [], [], [], []
    for a, b in graph.edges:
        pa, pb = graph.positions[a], graph.positions[b]
        length = float(np.linalg.norm(pb - pa))
        if length == 0.0:
            continue
        k = max(1, int(np.ceil(length / step)))
        t = (np.arange(k) + 0.5) / k
        points.append(pa[None, :] + t[:, None] * (pb - pa)[None, :])
        radii.append(graph.radii[a] + t * (graph.radii[b] - graph.radii[a]))
        branch.append(np.full(k, branch_of_edge.get((a, b) if a < b else (b, a), -1)))
        types.append(np.full(k, graph.types[a]))
        weights.append(np.full(k, length / k))
    if not points:
        return np.zeros((0, 3)), np.zeros(0), np.zeros(0, int), np.zeros(0, int), np.zeros(0)
    cat = np.concatenate
    return cat(points), cat(radii), cat(branch), cat(types), cat(weights)


def read_swc(path):
    """Our `tree.swc`: one node per sample, an edge to its parent sample."""
    rows = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            rows.append((int(parts[0]), int(parts[1]), float(parts[2]), float(parts[3]), float(parts[4]),
                         float(parts[5]), int(parts[6])))
    index = {row[0]: i for i, row in enumerate(rows)}
    positions = [(r[2], r[3], r[4]) for r in rows]
    radii = [r[5] for r in rows]
    types = [r[1] for r in rows]
    edges = [(index[r[0]], index[r[6]]) for r in rows if r[6] != -1 and r[6] in index]
    return Graph(positions, radii, types, edges)


def swc_cycle_references(path):
    """Pairs (vessel, cycle partner) from the SWC header and the vessel ids
    it lists."""
    cycles, vessels = [], set()
    with open(path) as f:
        for line in f:
            if not line.startswith("#"):
                continue
            words = line.replace(":", " ").split()
            if len(words) >= 2 and words[1] == "cycle":
                numbers = [int(w) for w in words if w.lstrip("-").isdigit()]
                if len(numbers) >= 2:
                    cycles.append((numbers[0], numbers[1]))
            elif len(words) >= 3 and words[1] == "vessel" and words[2].lstrip("-").isdigit():
                vessels.add(int(words[2]))
    return cycles, vessels


def read_vessels_csv(path):
    """The rows of `vessels.csv` as dictionaries."""
    import csv
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def dangling_cycle_references(rows):
    """Rows whose cyclic_id names no vessel of the file."""
    ids = {int(r["id"]) for r in rows}
    return [r for r in rows if int(r.get("cyclic_id", -1)) != -1 and int(r["cyclic_id"]) not in ids]
