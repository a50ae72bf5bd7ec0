"""The README's Python example runs on a phantom written by the tool."""
import os
import subprocess
import sys

import pytest

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "python", "analyze_nifti.py")


def test_the_example_prints_the_table_and_draws_the_centre_lines(tmp_path, ramulus_tool):
    subprocess.run([ramulus_tool, "phantom", "--out", str(tmp_path), "--size", "64", "--seed", "2", "--quiet"],
                   check=True)
    picture = tmp_path / "centrelines.png"
    run = subprocess.run([sys.executable, EXAMPLE, str(tmp_path / "vessels.nii.gz"), str(picture)],
                         capture_output=True, text=True, env=dict(os.environ, MPLBACKEND="Agg"))
    assert run.returncode == 0, run.stderr
    assert "<ramulus.Forest: 2 trees" in run.stdout and "length_mm" in run.stdout
    import matplotlib.image

    image = matplotlib.image.imread(str(picture))
    # Coloured lines on white: more than one colour in the picture.
    assert image.shape[0] > 100 and len({tuple(p) for p in image.reshape(-1, image.shape[2])[::97]}) > 3


def test_the_example_without_arguments_prints_its_usage():
    run = subprocess.run([sys.executable, EXAMPLE], capture_output=True, text=True)
    assert run.returncode == 2 and "usage: analyze_nifti.py" in run.stderr
