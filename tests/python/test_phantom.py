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


def test_degradations_reach_the_generator_and_its_ground_truth(tmp_path, ramulus_tool):
    import json
    import subprocess

    import nibabel

    p = ramulus.phantom(64, 2, surface_flips=0.1, cavities=2, label_systems=True, axes="xyz")
    truth = p["ground_truth"]
    assert set(np.unique(p["vessels"])) == {0, 1, 2}
    assert isinstance(truth, dict) and json.dumps(truth)
    # The tool draws the same phantom from the same parameters.
    subprocess.run([ramulus_tool, "phantom", "--out", str(tmp_path), "--size", "64", "--seed", "2",
                    "--surface-flips", "0.1", "--cavities", "2", "--systems", "--quiet"], check=True)
    np.testing.assert_array_equal(np.asanyarray(nibabel.load(str(tmp_path / "vessels.nii.gz")).dataobj),
                                  p["vessels"])
