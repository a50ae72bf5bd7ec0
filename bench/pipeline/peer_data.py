#!/usr/bin/python3
"""Prepares the inputs of the peer scripts from the files of a `ramulus` run.

usage: peer_data.py raw VESSELS.nii.gz OUT.raw
         the vessel segmentation as raw bytes (x fastest, 1 = vessel), as
         bench/skeleton/skimage_skeletonize.py reads it;
       peer_data.py ckdtree TISSUE.nii.gz DISTANCE.nii TREE.swc DIR
         DIR/meta.txt, tissue.u8, samples.f32 and distances.f32 as
         bench/territory/ckdtree_peer.py reads them: the tissue mask, the
         centre-line samples (one per vessel element, as the territory stage
         samples the whole tree) and our distance of every tissue voxel.
The cKDTree peer works on the voxel grid, so the images must have 1 mm
voxels and origin 0, as `ramulus phantom` writes them by default.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nifti  # noqa: E402


def swc_samples(path):
    rows = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 7 and not line.startswith("#"):
                rows.append((float(fields[2]), float(fields[3]), float(fields[4])))
    return np.array(rows, dtype=np.float32).reshape(-1, 3)


def main(argv):
    if len(argv) == 4 and argv[1] == "raw":
        volume, _ = nifti.read(argv[2])
        (volume == 1).astype(np.uint8).tofile(argv[3])
        return 0
    if len(argv) == 6 and argv[1] == "ckdtree":
        tissue, spacing = nifti.read(argv[2])
        if spacing != (1.0, 1.0, 1.0):
            print("the cKDTree peer needs 1 mm voxels, got %s" % (spacing,), file=sys.stderr)
            return 1
        out = argv[5]
        mask = tissue != 0
        mask.astype(np.uint8).tofile(os.path.join(out, "tissue.u8"))
        distance, _ = nifti.read(argv[3])
        np.ascontiguousarray(distance[mask], dtype=np.float32).tofile(os.path.join(out, "distances.f32"))
        samples = swc_samples(argv[4])
        samples.tofile(os.path.join(out, "samples.f32"))
        with open(os.path.join(out, "meta.txt"), "w") as f:
            f.write("%d %d %d %d\n" % (tissue.shape[2], tissue.shape[1], tissue.shape[0], len(samples)))
        print("samples %d tissue %d" % (len(samples), int(np.count_nonzero(mask))))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
