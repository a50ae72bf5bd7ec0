#!/usr/bin/python3
"""Peer of bench_territory: the same nearest-sample queries through scipy's
cKDTree with one worker and with all workers, as a user would script them.

usage: ckdtree_peer.py DIR [MAX_QUERIES]
All tissue voxels are queried, in voxel order, unless MAX_QUERIES (> 0) asks
for fewer: then a contiguous run of that many tissue voxels from the middle
of the voxel order, which keeps the coherence of neighbouring queries that
the full run has; the rate per query is what is compared.
DIR holds what bench_territory wrote:
  meta.txt        sizeX sizeY sizeZ samples
  tissue.u8       sizeX*sizeY*sizeZ bytes, x fastest, 0 = background
  samples.f32     samples x 3 float32 (x, y, z), the transformed sample list
  distances.f32   float32 distance of every tissue voxel in voxel order
Prints one line: key=value pairs (build_s; query_s for k = 1, the nearest
sample a user asks for, with one worker; query_all_s the same with all
workers (workers=-1) and their number; voxels; max_abs_diff of the k = 1
distances from the classifier's).
"""
import os
import sys
import time

import numpy as np
from scipy.spatial import cKDTree


def main():
    d = sys.argv[1]
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    with open(d + "/meta.txt") as f:
        sx, sy, sz, n = (int(v) for v in f.read().split())
    tissue = np.fromfile(d + "/tissue.u8", dtype=np.uint8).reshape(sz, sy, sx)
    samples = np.fromfile(d + "/samples.f32", dtype=np.float32).reshape(n, 3).astype(np.float64)
    ours = np.fromfile(d + "/distances.f32", dtype=np.float32)

    # Voxel positions (spacing 1, origin 0) of the tissue voxels, in the
    # classifier's voxel order (z, then y, then x fastest).
    z, y, x = np.nonzero(tissue)
    queries = np.column_stack((x, y, z)).astype(np.float64)
    del x, y, z
    if 0 < limit < len(queries):
        start = (len(queries) - limit) // 2
        queries = queries[start:start + limit]
        ours = ours[start:start + limit]

    t0 = time.perf_counter()
    tree = cKDTree(samples)
    t1 = time.perf_counter()
    dist, _ = tree.query(queries, k=1, workers=1)
    t2 = time.perf_counter()
    tree.query(queries, k=1, workers=-1)
    t3 = time.perf_counter()

    diff = float(np.max(np.abs(dist.astype(np.float32) - ours))) if len(ours) else 0.0
    print("build_s=%.6f query_s=%.6f query_all_s=%.6f workers=%d voxels=%d max_abs_diff=%.3g"
          % (t1 - t0, t2 - t1, t3 - t2, os.cpu_count(), len(queries), diff))


if __name__ == "__main__":
    main()
