"""Vessel analysis on NumPy volumes: skeletons, vessel trees, territories.

Axis order. A volume is a 3-D NumPy array and every function takes ``axes``
to say how its axes are ordered; the shape alone cannot tell:

- ``axes="zyx"`` (the default): shape ``(nz, ny, nx)``, as SimpleITK's
  ``GetArrayFromImage`` and ITK's Python wrapping return images;
- ``axes="xyz"``: shape ``(nx, ny, nz)``, as nibabel returns NIfTI data
  (``img.dataobj``, ``img.get_fdata()``).

Arrays in these layouts are read in place; other memory orders (transposed or
strided views) are read through their strides. Volumes that come back have
the same axis order. ``spacing`` (mm), ``origin`` (mm) and voxel indices are
always ``(x, y, z)``, as both toolkits report them (``GetSpacing()``,
``header.get_zooms()``).

Errors are Python exceptions: ``ValueError`` for bad arguments (with the
texts of the ``ramulus`` command-line tool), ``MemoryError`` when memory runs
out. Long calls release the GIL, so other Python threads run meanwhile.
"""
from dataclasses import dataclass as _dataclass

import numpy as _np

from . import _ramulus
from ._forest import Forest, Tree, Vessel

__all__ = ["Skeleton", "skeletonize", "phantom", "Forest", "Tree", "Vessel"]


@_dataclass(frozen=True)
class Skeleton:
    """A one-voxel-wide skeleton and the distance values of its voxels.

    image: uint8 volume, 1 on the skeleton, 0 elsewhere (same axes as the mask).
    points: (N, 3) int32 voxel indices (x, y, z) of the skeleton voxels, in the
        skeletonizer's order.
    distances: (N,) float32, each point's distance to the background in mm
        (the skeletonizer's distance field, anisotropic spacing applied).
    """

    image: _np.ndarray
    points: _np.ndarray
    distances: _np.ndarray


def skeletonize(mask, spacing=(1.0, 1.0, 1.0), *, axes="zyx", many_neighbours_first=False):
    """Thin a binary segmentation to a one-voxel-wide, topology-preserving skeleton.

    mask: 3-D array; non-zero voxels are the object (NaN counts as background).
    spacing: voxel sizes (x, y, z) in mm.
    axes: "zyx" (SimpleITK order, default) or "xyz" (nibabel order).
    many_neighbours_first: delete border voxels with many object neighbours first.

    Returns a Skeleton. The mask is not changed.
    """
    r = _ramulus.skeletonize(_as_array(mask, "mask"), spacing, axes, many_neighbours_first)
    return Skeleton(image=r["image"], points=r["points"], distances=r["distances"])


def phantom(size=128, seed=1, *, trees=2, spacing=(1.0, 1.0, 1.0), tissue=True, axes="zyx"):
    """A synthetic vessel phantom with exact ground truth.

    Returns a dict: "vessels" (uint8 volume, 1 inside a tube), "tissue"
    (uint8 liver-like mask holding every tree, or None), "branches" (list of
    dicts: id, parent, tree, generation, radius in mm, children, points as an
    (N, 3) float32 array of physical positions in mm, length in mm) and
    "spacing". The same size, seed and trees give the same phantom as
    ``ramulus phantom``.
    """
    return _ramulus.phantom(int(size), int(seed), int(trees), spacing, bool(tissue), axes)


def _as_array(value, what):
    if isinstance(value, _np.ndarray):
        return value
    try:
        return _np.asarray(value)
    except Exception as error:  # pragma: no cover - numpy's own message
        raise ValueError("%s must be a 3-D array: %s" % (what, error)) from None
