"""Reads the NIfTI-1 files `ramulus phantom` and `ramulus territories`
write (.nii or .nii.gz, one volume, little- or big-endian) into numpy arrays
indexed [z, y, x], with the voxel sizes; standard library and numpy only, so
the peers need nothing beyond Debian's python3-numpy."""
import gzip
import struct

import numpy as np

# NIfTI-1 datatype codes and their numpy element types.
_TYPES = {2: np.uint8, 4: np.int16, 8: np.int32, 16: np.float32, 64: np.float64,
          256: np.int8, 512: np.uint16, 768: np.uint32}


def read(path):
    """Returns (array [z, y, x], (sx, sy, sz) voxel sizes in mm)."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        data = f.read()
    if len(data) < 348:
        raise ValueError("%s: too short for a NIfTI-1 header" % path)
    endian = "<" if struct.unpack("<i", data[0:4])[0] == 348 else ">"
    if struct.unpack(endian + "i", data[0:4])[0] != 348:
        raise ValueError("%s: not a NIfTI-1 file" % path)
    dim = struct.unpack(endian + "8h", data[40:56])
    datatype = struct.unpack(endian + "h", data[70:72])[0]
    pixdim = struct.unpack(endian + "8f", data[76:108])
    offset = int(struct.unpack(endian + "f", data[108:112])[0])
    scale, inter = struct.unpack(endian + "2f", data[112:120])
    if dim[0] < 3 or any(d > 1 for d in dim[4:dim[0] + 1]):
        raise ValueError("%s: not a single 3-D volume" % path)
    if datatype not in _TYPES:
        raise ValueError("%s: unsupported NIfTI datatype %d" % (path, datatype))
    nx, ny, nz = dim[1], dim[2], dim[3]
    dtype = np.dtype(_TYPES[datatype]).newbyteorder(endian)
    volume = np.frombuffer(data, dtype=dtype, count=nx * ny * nz, offset=offset).reshape((nz, ny, nx))
    if scale not in (0.0, 1.0) or inter != 0.0:
        volume = volume * scale + inter
    return volume, (abs(pixdim[1]), abs(pixdim[2]), abs(pixdim[3]))
