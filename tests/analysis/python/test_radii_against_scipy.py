"""ramulus analyze end to end against scipy: every SWC radius is the largest
value of scipy's distance_transform_edt of its own vessel system in the
3 x 3 x 3 neighbourhood of the sample's voxel, with anisotropic voxels and
two touching labelled systems."""
import os
import subprocess

import numpy as np
import pytest
from scipy import ndimage

TOOL = os.environ.get("RAMULUS_TOOL")
SPACING = (0.8, 0.9, 1.6)  # x, y, z in mm


def write_mha(path, volume_zyx, spacing):
    nz, ny, nx = volume_zyx.shape
    header = (
        "ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
        f"DimSize = {nx} {ny} {nz}\nElementSpacing = {spacing[0]} {spacing[1]} {spacing[2]}\n"
        "Offset = 0 0 0\nElementType = MET_UCHAR\nElementDataFile = LOCAL\n"
    )
    with open(path, "wb") as out:
        out.write(header.encode())
        out.write(np.ascontiguousarray(volume_zyx, dtype=np.uint8).tobytes())


def tubes():
    nx, ny, nz = 48, 36, 20
    z, y, x = np.meshgrid(np.arange(nz), np.arange(ny), np.arange(nx), indexing="ij")
    px, py, pz = x * SPACING[0], y * SPACING[1], z * SPACING[2]
    labels = np.zeros((nz, ny, nx), np.uint8)
    # Portal: a cone along x; hepatic: a tube along x touching it; plus a side branch.
    r1 = 4.0 - 1.5 * (px - 3) / 30.0
    portal = ((py - 11.0) ** 2 + (pz - 16.0) ** 2 <= r1 ** 2) & (px > 2) & (px < 34)
    side = ((px - 18.0) ** 2 + (pz - 16.0) ** 2 <= 2.0 ** 2) & (py > 1.5) & (py < 11)
    hepatic = ((py - 19.5) ** 2 + (pz - 16.0) ** 2 <= 2.6 ** 2) & (px > 6) & (px < 36) & ~portal & ~side
    labels[portal | side] = 1
    labels[hepatic] = 2
    return labels


def read_swc(path):
    rows = []
    with open(path) as swc:
        for line in swc:
            if line.startswith("#") or not line.strip():
                continue
            n, kind, x, y, z, r, parent = line.split()
            rows.append((int(kind), float(x), float(y), float(z), float(r), int(parent)))
    return rows


@pytest.mark.skipif(not TOOL, reason="RAMULUS_TOOL not set")
def test_swc_radii_are_scipy_distances_of_their_own_system(tmp_path):
    labels = tubes()
    write_mha(str(tmp_path / "labels.mha"), labels, SPACING)
    run = subprocess.run(
        [TOOL, "analyze", str(tmp_path / "labels.mha"), "--systems", "portal=1,hepatic=2", "--out",
         str(tmp_path / "out"), "--quiet"],
        capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    sampling = (SPACING[2], SPACING[1], SPACING[0])  # numpy axes z, y, x
    edt = {2: ndimage.distance_transform_edt(labels == 1, sampling=sampling),   # portal (type 2)
           1: ndimage.distance_transform_edt(labels == 2, sampling=sampling)}   # hepatic (type 1)
    ridge = {kind: ndimage.maximum_filter(d, size=3, mode="constant", cval=0.0) for kind, d in edt.items()}
    rows = read_swc(str(tmp_path / "out" / "tree.swc"))
    assert {kind for kind, *_ in rows} == {1, 2}
    assert sum(1 for row in rows if row[5] == -1) == 2, "one root per system"
    for kind, x, y, z, r, _ in rows:
        i, j, k = (int(round(x / SPACING[0])), int(round(y / SPACING[1])), int(round(z / SPACING[2])))
        assert r == pytest.approx(ridge[kind][k, j, i], rel=1e-5), (kind, i, j, k)
