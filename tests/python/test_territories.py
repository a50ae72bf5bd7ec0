"""ramulus.territories and ramulus.relabel against the tool on the same phantom."""
import subprocess

import nibabel
import numpy as np
import pytest

import ramulus


@pytest.fixture(scope="module")
def case(tmp_path_factory, ramulus_tool):
    folder = tmp_path_factory.mktemp("territories")
    subprocess.run([ramulus_tool, "phantom", "--out", str(folder), "--size", "64", "--seed", "4", "--quiet"],
                   check=True)
    subprocess.run([ramulus_tool, "analyze", str(folder / "vessels.nii.gz"), "--out", str(folder / "a"), "--quiet"],
                   check=True)
    subprocess.run([ramulus_tool, "territories", "--tissue", str(folder / "tissue.nii.gz"), "--tree",
                    str(folder / "a" / "tree.txt"), "--out-ids", str(folder / "ids.nii.gz"), "--out-distance",
                    str(folder / "distance.nii.gz"), "--cut", "2", "--quiet", "--threads", "2"], check=True)
    subprocess.run([ramulus_tool, "relabel", str(folder / "ids.nii.gz"), "--tree", str(folder / "a" / "tree.txt"),
                    "--by", "type", "--out", str(folder / "types.nii.gz"), "--quiet"], check=True)
    vessels = np.asanyarray(nibabel.load(str(folder / "vessels.nii.gz")).dataobj)
    tissue = np.asanyarray(nibabel.load(str(folder / "tissue.nii.gz")).dataobj)
    forest = ramulus.analyze(vessels, axes="xyz")
    return folder, forest, tissue


def image(path):
    return np.asanyarray(nibabel.load(str(path)).dataobj)


def test_territories_equal_the_tools_voxel_for_voxel_with_the_same_table(case):
    folder, forest, tissue = case
    result = ramulus.territories(tissue, forest, axes="xyz", cut=[2], threads=1)
    np.testing.assert_array_equal(result.ids, image(folder / "ids.nii.gz"))
    np.testing.assert_array_equal(result.distance, image(folder / "distance.nii.gz"))
    np.testing.assert_array_equal(result.cut_mask, image(folder / "ids_cut_mask.nii.gz"))
    with open(folder / "ids.csv") as f:
        assert result.table_csv == f.read()
    vessel_rows = [r for r in result.table if r["row"] == "vessel"]
    assert [r["id"] for r in vessel_rows] == list(forest.vessels)
    assert sum(r["own_ml"] for r in vessel_rows) == pytest.approx(result.tissue_ml)
    assert result.samples_inside <= result.samples


def test_relabel_equals_the_tool_and_leaves_its_input_alone(case):
    folder, forest, tissue = case
    ids = ramulus.territories(tissue, forest, axes="xyz", distance=False).ids
    before = ids.copy()
    types = ramulus.relabel(ids, forest, by="type", axes="xyz")
    np.testing.assert_array_equal(types, image(folder / "types.nii.gz"))
    np.testing.assert_array_equal(ids, before)


def test_a_mask_in_another_grid_is_placed_by_its_geometry(case):
    _, forest, tissue = case
    same = ramulus.territories(tissue, forest, axes="xyz", distance=False).ids
    # Every second voxel along x, with the spacing and origin that keep the
    # physical positions: the territories at those voxels are the same.
    coarse = np.ascontiguousarray(tissue[::2]).copy(order="F")
    result = ramulus.territories(coarse, forest, axes="xyz", spacing=(2.0, 1.0, 1.0), origin=forest.origin,
                                 direction=forest.direction, distance=False)
    agree = np.mean(result.ids[coarse > 0] == same[::2][coarse > 0])
    assert agree > 0.97


@pytest.mark.parametrize("call, message", [
    (lambda f, t: ramulus.territories(t, f, axes="xyz", system="arterial"), "--system must be one of"),
    (lambda f, t: ramulus.territories(t[:10], f, axes="xyz"), "give its spacing"),
    (lambda f, t: ramulus.territories(np.zeros_like(t), f, axes="xyz"), "holds no tissue voxels"),
    (lambda f, t: ramulus.territories(t, f, axes="xyz", cut=[999]), "no vessel with id 999"),
    (lambda f, t: ramulus.territories(t, f, axes="xyz", min_inside=101), "min_inside must be a percentage"),
    (lambda f, t: ramulus.territories(t, f, axes="xyz", transform=np.eye(3)), "transform must be a 4 x 4"),
    (lambda f, t: ramulus.territories(t, f, axes="xyz", spacing=(1, 1, 1), origin=(500, 0, 0)),
     "centre-line samples lie on tissue voxels"),
    (lambda f, t: ramulus.relabel(t.astype(np.uint16) * 999, f, by="type", axes="xyz"), "holds vessel id 999"),
    (lambda f, t: ramulus.relabel(t, f, by="colour", axes="xyz"), "--by must be segment, type or resection"),
    (lambda f, t: ramulus.relabel(t.astype(np.float32) - 0.5, f, by="type", axes="xyz"), "labels must be whole"),
])
def test_bad_territory_arguments_raise_value_error_with_the_tools_text(case, call, message):
    _, forest, tissue = case
    with pytest.raises(ValueError) as error:
        call(forest, tissue)
    assert message in str(error.value)
