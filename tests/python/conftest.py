"""Fixtures of the Python module's tests: models made in code, and vekgeom's own answers."""

import json
import os
import pathlib
import subprocess
import tempfile

import pytest

import vekgeom

# Two groups of different kinds over a box with a small box on its corner and a cylinder through
# it: the union of all three, and what is left of the model without the box.
GROUPS = [{"kind": 0, "bodies": [0, 1, 2]}, {"kind": 1, "bodies": [0]}]


def make_model():
    return [
        vekgeom.make_box((0, 0, 0), (10, 10, 10)),
        vekgeom.make_box((8, 8, 8), (12, 12, 12)),
        vekgeom.make_cylinder((5, 5, -2), (0, 0, 1), 2, 14),
    ]


@pytest.fixture
def tmp_path():
    """A folder of the test's own, removed with all it holds when the test ends."""
    with tempfile.TemporaryDirectory(prefix="vekgeom-test-") as folder:
        yield pathlib.Path(folder)


@pytest.fixture
def model():
    return make_model()


@pytest.fixture
def enumerated(model):
    db = vekgeom.Database()
    result = db.enumerate(model, groups=GROUPS)
    return db, result


@pytest.fixture
def step_file(tmp_path, model):
    """The model written as a STEP file."""
    path = tmp_path / "model.step"
    vekgeom.save_model(path, model)
    return path


def run_vekgeom(*args):
    """vekgeom's JSON answer; fails the test on a non-zero exit."""
    done = subprocess.run([os.environ["VEKGEOM"], *map(str, args), "--json"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def face_area(triangles):
    """The summed area of (n, 3, 3) triangles."""
    import numpy as np

    t = triangles.astype(np.float64)
    return 0.5 * np.linalg.norm(np.cross(t[:, 1] - t[:, 0], t[:, 2] - t[:, 0]), axis=1).sum()
