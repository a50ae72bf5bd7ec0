#!/usr/bin/env python3
"""Peer measurement for bench_skeleton: scikit-image's 3-D skeletonization
(Lee et al. 1994 thinning) of a raw uint8 volume, single-threaded.

usage: skimage_skeletonize.py RAW NX NY NZ
Prints "seconds <s> skeleton <voxels> peak_kb <kb>" on one line; only the
skeletonize call is timed.
"""
import os
import resource
import sys
import time

os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np

try:
    from skimage.morphology import skeletonize_3d as _skeletonize

    def skeletonize(volume):
        return _skeletonize(volume)
except ImportError:  # newer releases fold it into skeletonize
    from skimage.morphology import skeletonize as _skeletonize

    def skeletonize(volume):
        return _skeletonize(volume, method="lee")


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    nx, ny, nz = (int(v) for v in sys.argv[2:5])
    data = np.fromfile(path, dtype=np.uint8)
    if data.size != nx * ny * nz:
        print("size mismatch", file=sys.stderr)
        return 1
    volume = (data.reshape((nz, ny, nx)) == 1).astype(np.uint8)
    del data
    start = time.perf_counter()
    skeleton = skeletonize(volume)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("seconds %.6f skeleton %d peak_kb %d" % (seconds, int(np.count_nonzero(skeleton)), peak))
    return 0


if __name__ == "__main__":
    sys.exit(main())
