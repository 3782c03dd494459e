"""The module and vekgeom agree on the same model file."""

import json
import os
import pathlib
import re
import sys

import numpy as np
import pytest

import vekgeom
from conftest import GROUPS, run_vekgeom

GUID = re.compile(r"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")


def test_enumerate_gives_what_vekgeom_enumerate_gives(tmp_path, step_file):
    groups_file = tmp_path / "groups.json"
    groups_file.write_text(json.dumps(GROUPS))
    cli_file = tmp_path / "cli.vekdb"
    cli = run_vekgeom("enumerate", step_file, "--groups", groups_file, "--out", cli_file, "--verbose")

    bodies = vekgeom.load_model(step_file)
    db = vekgeom.Database()
    result = db.enumerate(bodies, groups=GROUPS)
    assert (result.rebuilt, result.reused, result.messages) == (cli["rebuilt"], cli["reused"], cli["messages"])
    assert list(db.domain) == pytest.approx(cli["domain"], rel=1e-12)
    records = db.records
    assert len(records) == len(cli["records"])
    for mine, theirs in zip(records, cli["records"]):
        assert (mine.kind, mine.guid, len(mine.bodies)) == (theirs["kind"], theirs["guid"], theirs["bodies"])
        assert (len(mine.face_numbers), len(mine.overlap_numbers)) == (theirs["faces"], theirs["overlapEntries"])
        assert (mine.triangles, mine.overlap_triangles) == (theirs["triangles"], theirs["overlapTriangles"])
        assert mine.volume == pytest.approx(theirs["volume"], rel=1e-9)
        assert mine.max_chord == pytest.approx(theirs["maxDeviation"], rel=1e-12)

    # Face by face, the database vekgeom wrote holds what the module built. vekgeom reads the model
    # in its own process and the module in a child, whose shapes come back as kernel bytes: the
    # Booleans may then give a record's faces in another order, so faces are matched by content.
    theirs = vekgeom.open_database(cli_file)
    for mine_record, their_record in zip(records, theirs.records):
        assert faces_of(db, mine_record) == faces_of(theirs, their_record)


def faces_of(db, record):
    """A record's faces and overlap pieces as plain values, linked faces by key, in a fixed order."""
    faces = []
    for number in np.concatenate([record.face_numbers, record.overlap_numbers]):
        face = db.face(int(number))
        linked = sorted(db.face(int(n)).key for n in face.linked)
        faces.append((face.key, face.attribute, linked, face.triangles.tobytes(), face.normals.tobytes()))
    return sorted(faces)


def test_tessellate_gives_what_vekgeom_tessellate_gives(step_file):
    for fine in (False, True):
        cli = run_vekgeom("tessellate", step_file, *(["--fine"] if fine else []))
        mine = vekgeom.tessellate(vekgeom.load_model(step_file), fine=fine)
        assert len(mine) == len(cli["bodies"])
        for body, theirs in zip(mine, cli["bodies"]):
            assert (len(body.face_triangles), len(body.triangles)) == (theirs["faces"], theirs["triangles"])
            assert body.chord_tolerance == pytest.approx(theirs["chordTolerance"], rel=1e-12)


def test_vekgeom_and_the_module_write_the_same_database_file(tmp_path, step_file):
    # vekgeom reads the model in its own process, the module in a child: the same bodies, faces and
    # bytes either way, but for the GUIDs that each run makes new.
    groups_file = tmp_path / "groups.json"
    groups_file.write_text(json.dumps(GROUPS))
    cli_file = tmp_path / "cli.vekdb"
    run_vekgeom("enumerate", step_file, "--groups", groups_file, "--out", cli_file)
    db = vekgeom.Database()
    db.enumerate(vekgeom.load_model(step_file), groups=GROUPS)
    module_file = tmp_path / "module.vekdb"
    db.save(module_file)
    assert cli_file.stat().st_size == module_file.stat().st_size
    assert canonical(cli_file) == canonical(module_file)


def canonical(path):
    """A database file's content with every GUID named by where it first appears (each run makes
    some new), and the bodies section, which runs in GUID order, as a sorted list."""
    sys.path.insert(0, str(pathlib.Path(os.environ["VEK_SOURCE_DIR"]) / "docs"))
    import vekdb_reader

    content = vekdb_reader.read_database(path.read_bytes())
    bodies = content.pop("bodies")
    names = {}

    def rename(value):
        if isinstance(value, dict):
            return {key: rename(item) for key, item in value.items()}
        if isinstance(value, list):
            return [rename(item) for item in value]
        if isinstance(value, str) and GUID.fullmatch(value):
            return names.setdefault(value, f"GUID #{len(names)}")
        return value

    content = rename(content)
    content["bodies"] = sorted(str(rename(body)) for body in bodies)
    return content
