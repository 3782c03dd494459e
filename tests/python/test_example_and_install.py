"""The example script, and the module as `cmake --install` puts it under a prefix."""

import ast
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import vekgeom
from conftest import face_area

SOURCE = pathlib.Path(os.environ["VEK_SOURCE_DIR"])


def test_the_example_writes_each_records_triangles(tmp_path, step_file):
    out = tmp_path / "records.npz"
    script = SOURCE / "examples" / "python" / "enumerate_model.py"
    done = subprocess.run([sys.executable, script, step_file, out], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert f"written: {out}" in done.stdout

    bodies = vekgeom.load_model(step_file)
    db = vekgeom.Database()
    db.enumerate(bodies, groups=[{"kind": 0, "bodies": [0, 1, 2]}, {"kind": 1, "bodies": [0]}])
    with np.load(out) as written:
        assert sorted(written.files) == sorted(
            f"record{i}_{what}" for i in range(2) for what in ("triangles", "normals", "face_triangles")
        )
        for record in db.records:
            triangles = written[f"record{record.index}_triangles"]
            assert triangles.shape == (record.triangles, 3, 3) and triangles.dtype == np.float32
            assert written[f"record{record.index}_normals"].shape == triangles.shape
            assert written[f"record{record.index}_face_triangles"].sum() == record.triangles
            faces = sum(face_area(db.face(int(n)).triangles) for n in record.face_numbers)
            assert face_area(triangles) == pytest.approx(faces, rel=1e-9)
            line = f"{record.index:>6} {record.kind:>5} {len(record.bodies):>7}"
            assert any(l.startswith(line) for l in done.stdout.splitlines())

    failed = subprocess.run([sys.executable, script, tmp_path / "missing.step"], capture_output=True, text=True)
    assert failed.returncode == 1 and failed.stderr.startswith("enumerate_model: ") and "missing.step" in failed.stderr


def test_the_installed_module_imports_from_its_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    done = subprocess.run(["cmake", "--install", os.environ["VEK_BUILD_DIR"], "--prefix", prefix],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    folder = prefix / os.environ["VEK_PYTHON_INSTALL_DIR"]
    assert (folder / "vekgeom.pyi").is_file()
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(folder)
    probe = "import vekgeom; print(vekgeom.__file__); print(vekgeom.make_box((0, 0, 0), (1, 2, 3)).volume)"
    ran = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, env=env, cwd=tmp_path)
    assert ran.returncode == 0, ran.stderr
    module, volume = ran.stdout.split()
    assert pathlib.Path(module).parent == folder and float(volume) == 6.0


def test_the_type_stub_names_what_the_module_offers():
    def names(body):
        found = set()
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                found.add(node.name)
            elif isinstance(node, ast.AnnAssign):
                found.add(node.target.id)
        return {name for name in found if not name.startswith("_")}

    stub = ast.parse((SOURCE / "python" / "vekgeom.pyi").read_text())
    assert names(stub.body) == {name for name in dir(vekgeom) if not name.startswith("_")}
    for node in stub.body:
        if isinstance(node, ast.ClassDef) and node.name != "Error":  # Error's `result` is set when raised
            offered = {name for name in vars(getattr(vekgeom, node.name)) if not name.startswith("_")}
            assert names(node.body) == offered, node.name
