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

__all__ = ["Skeleton", "Territories", "skeletonize", "analyze", "territories", "relabel", "phantom", "Forest", "Tree", "Vessel", "RamulusError"]

#: Raised for input the analysis refuses (a subclass of ValueError; its text
#: is the one the ramulus tool prints).
RamulusError = _ramulus.RamulusError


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


# The dtypes the analysis reads in place; others are converted first.
_IN_PLACE = {_np.dtype(t) for t in (_np.uint8, _np.uint16, _np.int16, _np.int32, _np.float32, _np.float64)}


def _laid_out(volume, axes):
    """The volume x fastest in memory (C order for zyx, Fortran order for xyz)
    in one of the dtypes read in place; a copy only where that needs one."""
    array = _as_array(volume, "volume")
    if array.ndim != 3:
        raise ValueError("volume must be a 3-D array; got shape %s" % (array.shape,))
    if array.dtype == _np.bool_:
        array = array.view(_np.uint8)
    elif array.dtype not in _IN_PLACE:
        if array.dtype.kind not in "iuf":
            raise ValueError("volume has the dtype %r; expected bool, an integer or a floating-point dtype"
                             % array.dtype)
        array = array.astype(_np.float32 if array.dtype.kind == "f" and array.itemsize <= 4 else _np.float64)
    if not array.dtype.isnative:
        array = array.astype(array.dtype.newbyteorder("="))
    order = {"zyx": "C", "xyz": "F"}.get(axes)
    if order is None:
        raise ValueError("axes must be 'zyx' (SimpleITK: shape (z, y, x)) or 'xyz' (nibabel: shape (x, y, z)), "
                         "not %r" % (axes,))
    return _np.asarray(array, order=order) if not array.flags[order + "_CONTIGUOUS"] else array


def _systems_text(systems):
    if isinstance(systems, str):
        return systems
    if isinstance(systems, dict):
        return ",".join("%s=%s" % (name, label) for name, label in systems.items())
    raise ValueError("systems must be a dict such as {'portal': 1, 'hepatic': 2} or the text 'portal=1,hepatic=2'")


def analyze(volume, spacing=(1.0, 1.0, 1.0), *, axes="zyx", origin=(0.0, 0.0, 0.0), direction=None,
            systems=None, label=None, threshold=None, start=None, start_mm=None, min_voxels=20, fill=True,
            max_cavity=1000, spur_factor=2.0, prune_cycles=False, clean=True, relevance=0.5,
            keep_cycles=False, cleaning_iterations=None, many_neighbours_first=False, name="numpy array"):
    """Analyse a vessel segmentation into a forest of vessel trees, as `ramulus analyze` does.

    volume: 3-D array, a binary mask (background 0, one vessel value) or a label image.
    spacing, origin: (x, y, z) in mm; direction: 3 x 3 matrix whose columns are the image
        axes in physical space (ITK's convention; None for the identity).
    axes: "zyx" (SimpleITK order, default) or "xyz" (nibabel order).
    Which voxels are vessel (at most one of):
        systems: labels as separate vessel systems, e.g. {"portal": 1, "hepatic": 2};
        label: one exact label value;
        threshold: values of at least this are vessel;
        none of them: the volume must be binary.
    start / start_mm: root the tree that holds this point there, in voxel indices / physical mm
        (default: each tree's end point of largest radius).
    min_voxels: components with fewer voxels are dropped; fill / max_cavity: enclosed
        background cavities of at most max_cavity voxels are filled.
    spur_factor: terminal branches shorter than this many radii at their junction are removed
        (0: off); prune_cycles: also such branches that close a cycle.
    clean, relevance, keep_cycles: the library's relevance cleaning (a side branch is kept when it
        reaches beyond r / (1 - relevance)); cleaning_iterations, many_neighbours_first: thinning options.
    name: how messages and the SWC header name the input.

    Returns a Forest; raises RamulusError (a ValueError) with the tool's message for input the
    analysis refuses.
    """
    chosen = [k for k, v in (("systems", systems), ("label", label), ("threshold", threshold)) if v is not None]
    if len(chosen) > 1:
        raise ValueError("give only one of threshold, label and systems")
    if start is not None and start_mm is not None:
        raise ValueError("give either start or start_mm, not both")
    if not (0.0 <= float(relevance) < 1.0):
        raise ValueError("relevance must be at least 0 and below 1 (a side branch is kept when it reaches beyond "
                         "r / (1 - T)); got %r" % (relevance,))
    if not (0.0 <= float(spur_factor) <= 100.0):
        raise ValueError("spur_factor must be between 0 (off) and 100")
    for what, value in (("min_voxels", min_voxels), ("max_cavity", max_cavity)):
        if int(value) != value or not 0 <= value <= 1000000000:
            raise ValueError("%s must be a whole number from 0 to 1000000000" % what)
    if cleaning_iterations is not None and (int(cleaning_iterations) != cleaning_iterations
                                            or not 0 <= cleaning_iterations <= 1000000):
        raise ValueError("cleaning_iterations must be a whole number from 0 to 1000000")
    settings = {"name": str(name), "selection": "binary", "threshold": 0.0, "systems": "",
                "start": None, "start_mm": start_mm, "min_voxels": int(min_voxels), "fill": bool(fill),
                "max_cavity": int(max_cavity), "spur_factor": float(spur_factor),
                "prune_cycles": bool(prune_cycles), "clean": bool(clean), "relevance": float(relevance),
                "keep_cycles": bool(keep_cycles),
                "cleaning_iterations": -1 if cleaning_iterations is None else int(cleaning_iterations),
                "many_neighbours_first": bool(many_neighbours_first)}
    if threshold is not None:
        if not _np.isfinite(threshold):
            raise ValueError("threshold must be a finite number")
        settings.update(selection="threshold", threshold=float(threshold))
    elif label is not None:
        if not _np.isfinite(label) or label == 0:
            raise ValueError("label must be a finite non-zero voxel value (0 is background)")
        settings.update(selection="label", threshold=float(label))
    elif systems is not None:
        settings.update(selection="labels", systems=_systems_text(systems))
    if start is not None:
        s = [float(v) for v in start]
        if len(s) != 3 or any(v != int(v) or abs(v) > 1e6 for v in s):
            raise ValueError("start expects whole voxel indices (x, y, z)")
        settings["start"] = [int(v) for v in s]
    native = _ramulus.analyze(_laid_out(volume, axes), spacing, origin, direction, axes, settings)
    return Forest._from_native(native)


@_dataclass(frozen=True)
class Territories:
    """The vascular territories of a forest in a tissue mask (as `ramulus territories` computes them).

    ids: uint16 volume, the id of the vessel supplying each tissue voxel, 0 off the tissue.
    distance: float32 volume of the distance in mm to the nearest centre-line sample, -1 off the
        tissue (None unless asked for).
    cut_mask: uint8 volume, 1 in the territory of the `cut` vessels and their subtrees (or None).
    table: the territory table, one dict per row (row: vessel, system, segment, resection,
        tissue or cut; id, parent, tree, type, segment, resection, own_ml, subtree_ml,
        share_percent), the rows of the tool's CSV; table_csv: that CSV text.
    tissue_ml, samples (centre-line samples of the chosen system), samples_inside (those on
    tissue voxels).
    """

    ids: _np.ndarray
    distance: object
    cut_mask: object
    table: list
    table_csv: str
    tissue_ml: float
    samples: int
    samples_inside: int


def _table_rows(text):
    import csv
    import io

    rows = []
    for row in csv.DictReader(io.StringIO(text)):
        for key in ("own_ml", "subtree_ml", "share_percent"):
            row[key] = float(row[key]) if row[key] else None
        for key in ("id", "parent", "tree", "segment"):
            if row[key] and row[key].lstrip("-").isdigit():
                row[key] = int(row[key])
        rows.append(row)
    return rows


def territories(tissue, forest, *, system="all", spacing=None, origin=None, direction=None, axes="zyx",
                transform=None, min_inside=50.0, cut=(), threads=0, distance=True):
    """Assign every tissue voxel to the vessel of its nearest centre-line sample.

    tissue: 3-D mask, non-zero is tissue. forest: a Forest from ramulus.analyze.
    system: which vessels supply tissue: "all", "portal", "hepatic", "defined-portal",
        "defined-hepatic" (defined: annotated with a segment).
    spacing, origin, direction: the mask's geometry ((x, y, z) mm, ITK's direction); None (the
        default) means the forest's own grid. The forest is placed into the mask by both
        geometries, so a mask in another grid works; transform: a 4 x 4 registration matrix
        from the forest's physical space to the mask's, for masks from another scan.
    min_inside: refuse (RamulusError) unless this percentage of the centre-line samples lies
        on tissue voxels. cut: vessel ids whose territory with their subtrees is also given as
        a mask. threads: 0 uses every core. distance: also compute the distance volume.

    Returns Territories.
    """
    native = _ramulus.territories(_as_array(tissue, "tissue"), forest._native, str(system), spacing, origin,
                                  direction, axes, transform, float(min_inside), [int(i) for i in cut],
                                  int(threads), bool(distance))
    return Territories(ids=native["ids"], distance=native["distance"], cut_mask=native["cut_mask"],
                       table=_table_rows(native["table_csv"]), table_csv=native["table_csv"],
                       tissue_ml=native["tissue_voxels"] * native["voxel_ml"], samples=native["samples"],
                       samples_inside=native["samples_inside"])


def relabel(ids, forest, *, by, axes="zyx"):
    """Map a vessel-ID volume through the forest, as `ramulus relabel` does.

    by: "segment" (the segment map label the vessel was annotated with, 0 for none), "type"
        (vessel type + 1: 2 hepatic, 3 portal) or "resection" (1 undefined, 2 kept, 3 resected).
    Voxels with id 0 stay 0. Returns a new uint16 volume; ids is not changed.
    """
    return _ramulus.relabel(_as_array(ids, "ids"), forest._native, str(by), axes)


def phantom(size=128, seed=1, *, trees=2, spacing=(1.0, 1.0, 1.0), tissue=True, axes="zyx",
            surface_flips=0.0, cavities=0, gaps=0, gap_width=0.0, contacts=None, loops=0, partial_volume=False,
            label_systems=False, min_radius=0.0):
    """A synthetic vessel phantom with exact ground truth, as ``ramulus phantom`` draws it.

    The degradations of real segmentations, each recorded in the ground truth:
    surface_flips (probability that a surface voxel changes side), cavities (enclosed holes in
    thick vessels), gaps (cuts across vessels, gap_width mm wide; 0 picks twice the largest voxel
    size), contacts (bridges between trees; default 3 with label_systems, so that the systems
    touch, else 0), loops (bridges within a tree), partial_volume
    (thin vessels kept where half a voxel lies inside), label_systems (vessel voxels hold their
    tree's label 1, 2, ... instead of 1). min_radius: grow branches down to this radius in mm
    (0: 0.525 voxel diagonals).

    Returns a dict: "vessels" (uint8 volume), "tissue" (uint8 liver-like mask holding every
    tree, or None), "branches" (list of dicts: id, parent, tree, generation, radius in mm,
    children, points as an (N, 3) float32 array of positions in mm, length in mm), "spacing"
    and "ground_truth" (the generator's JSON ground truth with the degradations, as a dict).
    """
    degradations = {"surface_flips": float(surface_flips), "cavities": int(cavities), "gaps": int(gaps),
                    "gap_width": float(gap_width),
                    "contacts": (3 if label_systems else 0) if contacts is None else int(contacts), "loops": int(loops),
                    "partial_volume": bool(partial_volume), "label_systems": bool(label_systems),
                    "min_radius": float(min_radius)}
    return _ramulus.phantom(int(size), int(seed), int(trees), spacing, bool(tissue), axes, degradations)


def _as_array(value, what):
    if isinstance(value, _np.ndarray):
        return value
    try:
        return _np.asarray(value)
    except Exception as error:  # pragma: no cover - numpy's own message
        raise ValueError("%s must be a 3-D array: %s" % (what, error)) from None
