"""ramulus.analyze against the command-line tool on the same data, and its Python views."""
import csv
import os
import subprocess

import nibabel
import numpy as np
import pytest

import ramulus


def nifti_geometry(image):
    """spacing, origin and direction as ITK (and so the tool) reads a NIfTI file: LPS+."""
    spacing = tuple(float(s) for s in image.header.get_zooms()[:3])
    lps = np.diag([-1.0, -1.0, 1.0]) @ image.affine[:3, :]
    return spacing, lps[:, 3], lps[:, :3] / np.asarray(spacing)


@pytest.fixture(scope="module")
def cli_case(tmp_path_factory, ramulus_tool):
    """A two-tree phantom analysed by the tool, anisotropic voxels."""
    folder = tmp_path_factory.mktemp("cli")
    subprocess.run([ramulus_tool, "phantom", "--out", str(folder / "phantom"), "--size", "64", "--seed", "3",
                    "--spacing", "0.8,0.8,1.6", "--quiet"], check=True)
    segmentation = str(folder / "phantom" / "vessels.nii.gz")
    subprocess.run([ramulus_tool, "analyze", segmentation, "--out", str(folder / "cli"), "--quiet"], check=True)
    return folder, segmentation


def read_text(path):
    with open(path) as f:
        return f.read()


def test_the_forest_and_its_files_equal_the_tools_on_the_same_image(cli_case, tmp_path):
    folder, segmentation = cli_case
    image = nibabel.load(segmentation)
    spacing, origin, direction = nifti_geometry(image)
    forest = ramulus.analyze(np.asanyarray(image.dataobj), spacing, axes="xyz", origin=origin,
                             direction=direction, name=segmentation)
    forest.write(str(tmp_path / "py"))
    # The forest text is in the library's own coordinates: byte for byte the same.
    assert read_text(tmp_path / "py" / "tree.txt") == read_text(folder / "cli" / "tree.txt")
    # The table in physical coordinates: same rows, numbers to the tool's printed precision.
    with open(folder / "cli" / "vessels.csv") as f:
        cli_rows = list(csv.DictReader(f))
    assert len(cli_rows) == len(forest.vessels) and len(forest.trees) >= 2
    records = forest.to_records()
    for cli, ours in zip(cli_rows, records):
        for key, value in cli.items():
            assert float(value) == pytest.approx(ours[key], rel=1e-5, abs=1e-4), key
    # Points and radii as the SWC file has them: one sample per element (a
    # child's first element repeats its parent's last and is not written again).
    swc = np.loadtxt(folder / "cli" / "tree.swc", comments="#")
    ours = {tuple(np.round(p, 3)): r for v in forest.vessels.values() for p, r in zip(v.points, v.radii)}
    assert len(ours) == len(swc)
    for sample in swc:
        assert ours[tuple(np.round(sample[2:5], 3))] == pytest.approx(sample[5], abs=1e-4)


def test_the_graph_is_the_tools_graphml_with_points_and_radii(cli_case):
    import networkx as nx

    folder, segmentation = cli_case
    image = nibabel.load(segmentation)
    spacing, origin, direction = nifti_geometry(image)
    forest = ramulus.analyze(np.asanyarray(image.dataobj), spacing, axes="xyz", origin=origin, direction=direction)
    graph = forest.to_networkx()
    cli = nx.read_graphml(folder / "cli" / "tree.graphml")
    assert sorted(graph.nodes) == sorted(cli.nodes) and sorted(graph.edges) == sorted(cli.edges)
    for a, b, data in cli.edges(data=True):
        ours = graph.edges[a, b]
        for key, value in data.items():
            assert ours[key] == pytest.approx(value) if isinstance(value, float) else ours[key] == value
        if data["kind"] == "vessel":
            assert ours["points"].shape == (data["elements"], 3)


def two_labelled_tubes():
    """Label 1 (portal) and label 2 (hepatic) tubes that touch, plus a one-voxel speck."""
    labels = np.zeros((20, 24, 48), np.uint8)
    z, y, x = np.mgrid[0:20, 0:24, 0:48]
    labels[((y - 7) ** 2 + (z - 10) ** 2 <= 9) & (x > 2) & (x < 45)] = 1
    labels[((y - 14) ** 2 + (z - 10) ** 2 <= 9) & (x > 2) & (x < 45) & (labels == 0)] = 2
    labels[1, 1, 1] = 1
    return labels


def test_labelled_systems_become_typed_trees_of_their_own():
    forest = ramulus.analyze(two_labelled_tubes(), systems={"portal": 1, "hepatic": 2})
    assert sorted((t.system, t.type) for t in forest.trees) == [("hepatic", 1), ("portal", 2)]
    for tree in forest.trees:
        assert all(forest.vessels[i].type == tree.type for i in tree.vessel_ids)
    # The same as the text form of the tool's option.
    same = ramulus.analyze(two_labelled_tubes(), systems="portal=1,hepatic=2")
    assert [v.id for v in same.vessels.values()] == [v.id for v in forest.vessels.values()]
    # The speck is below min_voxels and gives no tree.
    assert len(ramulus.analyze(two_labelled_tubes(), label=1, min_voxels=1).trees) == 2
    assert len(ramulus.analyze(two_labelled_tubes(), label=1).trees) == 1


@pytest.mark.parametrize("kwargs, message", [
    ({}, "is not a binary segmentation: found the values 0, 1, 2"),
    ({"systems": {"arterial": 1}}, "NAME portal or hepatic"),
    ({"systems": {"portal": 1}, "label": 1}, "give only one of threshold, label and systems"),
    ({"label": 0}, "label must be a finite non-zero voxel value"),
    ({"label": 9}, "holds no vessel voxels (none has the selected labels)"),
    ({"relevance": 1.0}, "relevance must be at least 0 and below 1"),
    ({"spur_factor": -1}, "spur_factor must be between 0 (off) and 100"),
    ({"label": 1, "start": (100, 0, 0)}, "lies outside the image of 48 x 24 x 20 voxels"),
    ({"label": 1, "start": (0.5, 0, 0)}, "start expects whole voxel indices"),
    ({"label": 1, "start": (2, 2, 2), "start_mm": (1, 1, 1)}, "either start or start_mm"),
])
def test_bad_analysis_arguments_raise_value_error_with_the_tools_text(kwargs, message):
    with pytest.raises(ValueError) as error:
        ramulus.analyze(two_labelled_tubes(), **kwargs)
    assert message in str(error.value)


def test_a_refused_start_point_is_a_ramulus_error():
    with pytest.raises(ramulus.RamulusError):
        ramulus.analyze(two_labelled_tubes(), label=1, start=(24, 20, 2))


def test_records_load_into_pandas_and_vessel_views_are_consistent():
    import pandas

    forest = ramulus.analyze(two_labelled_tubes(), systems={"portal": 1, "hepatic": 2})
    table = pandas.DataFrame(forest.to_records())
    assert list(table["id"]) == list(forest.vessels)
    for v in forest.vessels.values():
        assert v.points.shape == (len(v.radii), 3) and v.diameters.shape == v.radii.shape
        assert v.length >= v.straight_length > 0 and v.tortuosity >= 1.0
        # Radii of a tube of radius 3 voxels from the distance map.
        assert np.median(v.radii) == pytest.approx(3.0, abs=0.6)
    assert forest.skeleton.shape == (20, 24, 48) and forest.skeleton.sum() > 0
