#!/usr/bin/env python3
"""Analyse a vessel segmentation stored as NIfTI: vessel table and a picture of the centre-lines.

usage: analyze_nifti.py SEGMENTATION.nii.gz [OUT.png]

Reads the image with nibabel (its data has shape (x, y, z), hence axes="xyz",
and the voxel sizes come from the header), analyses it with ramulus, prints
the ten longest vessels as a pandas table and draws every centre-line,
coloured by its tree, into OUT.png (default centrelines.png).
"""
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt
import nibabel
import numpy as np
import pandas

import ramulus


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    image = nibabel.load(argv[1])
    affine = image.affine
    spacing = image.header.get_zooms()[:3]
    # nibabel's affine maps voxel indices to RAS+ millimetres; ramulus takes
    # ITK's LPS+ origin and direction, so flip the first two axes.
    lps = np.diag([-1.0, -1.0, 1.0]) @ affine[:3, :]
    direction = lps[:, :3] / np.asarray(spacing)
    forest = ramulus.analyze(np.asanyarray(image.dataobj), spacing=spacing, axes="xyz",
                             origin=lps[:, 3], direction=direction)
    print(forest)

    table = pandas.DataFrame(forest.to_records())
    columns = ["id", "parent_id", "tree", "type", "length_mm", "mean_radius_mm", "tortuosity"]
    print(table.sort_values("length_mm", ascending=False)[columns].head(10).to_string(index=False))

    figure = plt.figure(figsize=(7, 7))
    axes = figure.add_subplot(projection="3d")
    colours = plt.get_cmap("tab10")
    for vessel in forest.vessels.values():
        p = vessel.points
        axes.plot(p[:, 0], p[:, 1], p[:, 2], color=colours(vessel.tree % 10),
                  linewidth=0.5 + 2 * float(np.mean(vessel.radii)) / 3)
    axes.set_xlabel("x (mm)")
    axes.set_ylabel("y (mm)")
    axes.set_zlabel("z (mm)")
    axes.set_title("%d trees, %d vessels" % (len(forest.trees), len(forest.vessels)))
    out = argv[2] if len(argv) == 3 else "centrelines.png"
    figure.savefig(out, dpi=100)
    print("wrote", out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
