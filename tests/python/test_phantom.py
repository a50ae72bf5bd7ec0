import numpy as np

import ramulus


def test_the_phantom_matches_the_tool_and_its_ground_truth_lies_in_the_vessels(small_phantom):
    p = small_phantom
    vessels = p["vessels"]
    assert vessels.shape == (64, 64, 64) and vessels.dtype == np.uint8
    assert p["tissue"].sum() > vessels.sum() > 0
    assert np.all(p["tissue"][vessels == 1] == 1)
    for b in p["branches"]:
        # Every centre-line point is a vessel voxel centre's neighbour (1 mm voxels).
        x, y, z = np.round(b["points"]).astype(int).T
        assert vessels[np.clip(z, 0, 63), np.clip(y, 0, 63), np.clip(x, 0, 63)].all()


def test_xyz_axes_give_the_transposed_volume():
    a = ramulus.phantom(32, 5)
    b = ramulus.phantom(32, 5, axes="xyz")
    np.testing.assert_array_equal(a["vessels"], b["vessels"].transpose(2, 1, 0))
