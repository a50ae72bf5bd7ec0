"""Reads the NIfTI files `ramulus phantom`, `analyze` and `territories` write
into numpy arrays indexed [z, y, x] (the order the peers index in), with the
voxel sizes; nibabel (Debian's python3-nibabel) does the reading."""
import nibabel
import numpy as np


def read(path):
    """Returns (array [z, y, x], (sx, sy, sz) voxel sizes in mm). The data
    scaling of the header is applied, as nibabel does."""
    image = nibabel.load(path)
    shape = image.shape
    if len(shape) < 3 or any(d > 1 for d in shape[3:]):
        raise ValueError("%s: not a single 3-D volume (shape %s)" % (path, shape))
    volume = np.asanyarray(image.dataobj).reshape(shape[:3], order="A")
    zooms = image.header.get_zooms()
    return volume.T, tuple(abs(float(z)) for z in zooms[:3])
