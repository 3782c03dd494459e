"""Databases: enumeration into records, faces and their triangles, pieces, files, and errors."""

import errno
import gc
import logging
import re

import numpy as np
import pytest

import vekgeom
from conftest import GROUPS, face_area, make_model


def snapshot(db):
    """What a database holds, record by record and face by face, as plain values."""
    out = []
    for record in db.records:
        faces = [db.face(int(n)) for n in record.face_numbers]
        out.append(
            {
                "kind": record.kind,
                "guid": record.guid,
                "bodies": len(record.bodies),
                "volume": record.volume,
                "faces": [(f.number, f.key, f.attribute, f.linked.tolist()) for f in faces],
                "overlaps": record.overlap_numbers.tolist(),
                "triangles": [f.triangles.tolist() for f in faces],
            }
        )
    return out


def test_enumeration_builds_records_whose_faces_hold_their_triangles(enumerated, model):
    db, result = enumerated
    assert (result.rebuilt, result.reused) == ([0, 1], [])
    records = db.records
    assert [r.kind for r in records] == [0, 1]
    assert [r.index for r in records] == [0, 1]
    box, corner, cylinder = model
    # Record 0 is the union of the three (an eighth of the corner box and 10 of the cylinder's 14
    # lie in the box); record 1 what is left of the model without the box.
    union = box.volume + corner.volume * 7 / 8 + cylinder.volume * 4 / 14
    assert records[0].volume == pytest.approx(union, rel=1e-6)
    assert records[1].volume == pytest.approx(corner.volume + cylinder.volume, rel=1e-6)
    for record in records:
        assert record.face_numbers.dtype == np.int32 and len(record.face_numbers) > 0
        assert 0 < record.max_chord < 0.1
        counted = 0
        for number in record.face_numbers:
            face = db.face(int(number))
            assert face.triangles.dtype == np.float32 and face.triangles.shape[1:] == (3, 3)
            assert face.normals.shape == face.triangles.shape
            assert np.allclose(np.linalg.norm(face.normals, axis=2), 1.0, atol=1e-3)
            assert not face.triangles.flags.writeable
            counted += len(face.triangles)
            # Every face of a record is linked with the overlap pieces of the input faces on it.
            assert set(face.linked.tolist()) <= set(record.overlap_numbers.tolist())
            for linked in face.linked:
                assert face.number in db.face(int(linked)).linked.tolist()
        assert counted == record.triangles
        overlaps = sum(len(db.face(int(n)).triangles) for n in record.overlap_numbers)
        assert overlaps == record.overlap_triangles
    assert [b.guid for b in db.bodies] == [b.guid for b in model]


def test_many_faces_read_at_once_give_what_each_face_gives(enumerated):
    db, _ = enumerated
    numbers = np.concatenate([np.concatenate([r.face_numbers, r.overlap_numbers]) for r in db.records])
    for read in (db.triangles(numbers), db.triangles(numbers.tolist(), normals=True)):
        assert len(read) == len(numbers)
        for number, arrays in zip(numbers.tolist(), read):
            face = db.face(number)
            triangles, normals = arrays if isinstance(arrays, tuple) else (arrays, face.normals)
            assert np.array_equal(triangles, face.triangles) and np.array_equal(normals, face.normals)
            assert not triangles.flags.writeable
    assert db.triangles([]) == []
    with pytest.raises(IndexError, match="no face numbered 99999"):
        db.triangles([0, 99999])
    with pytest.raises(TypeError, match="face numbers must be a sequence of whole numbers, not list"):
        db.triangles([0.5])


def test_a_single_box_has_six_faces_of_its_area():
    db = vekgeom.Database()
    db.enumerate([vekgeom.make_box((0, 0, 0), (10, 20, 30))], domain=(-5, -5, -5, 15, 25, 35))
    (record,) = db.records
    assert record.volume == pytest.approx(6000.0)
    assert len(record.face_numbers) == 6
    area = sum(face_area(db.face(int(n)).triangles) for n in record.face_numbers)
    assert area == pytest.approx(2 * (200 + 600 + 300), rel=1e-6)
    assert db.domain == (-5, -5, -5, 15, 25, 35)
    # The domain's pieces in the record are the domain box less the record's body.
    pieces = db.body_pieces(None, 0)
    assert sum(p.volume for p in pieces) == pytest.approx(20 * 30 * 40 - 6000.0, rel=1e-6)


def test_a_saved_database_reopens_whole_and_reuses_every_record(tmp_path, enumerated, model):
    db, _ = enumerated
    path = tmp_path / "model.vekdb"
    db.save(path)
    before = snapshot(db)
    reopened = vekgeom.open_database(path)
    assert snapshot(reopened) == before
    again = reopened.enumerate(model, groups=GROUPS)
    assert (again.rebuilt, again.reused) == ([], [0, 1])
    # A changed group rebuilds from that group on.
    changed = reopened.enumerate(model, groups=[GROUPS[0], {"kind": 1, "bodies": [1]}])
    assert (changed.rebuilt, changed.reused) == ([1], [0])


def test_triangle_arrays_outlive_their_database(tmp_path, enumerated):
    db, _ = enumerated
    path = tmp_path / "model.vekdb"
    db.save(path)
    reopened = vekgeom.open_database(path)
    numbers = [int(n) for r in reopened.records for n in r.face_numbers]
    arrays = [reopened.face(n).triangles for n in numbers]
    copies = [a.copy() for a in arrays]
    del db, reopened
    gc.collect()
    path.unlink()
    for kept, copied in zip(arrays, copies):
        assert np.array_equal(kept, copied)


def test_body_pieces_cover_the_body_in_its_record(enumerated, model):
    db, _ = enumerated
    for body in model:
        pieces = db.body_pieces(body, 0)
        assert pieces and all(isinstance(p, vekgeom.Body) for p in pieces)
        assert sum(p.volume for p in pieces) == pytest.approx(body.volume, rel=1e-6)
    number = int(db.records[0].face_numbers[0])
    assert isinstance(db.face_pieces(number, 0), list)
    outside, inside = db.face_pieces(number, 0, split=True)
    assert isinstance(outside, list) and isinstance(inside, list)


def test_callbacks_hear_progress_and_every_message(model):
    percents, texts = [], []
    result = vekgeom.Database().enumerate(model, groups=GROUPS, progress=percents.append, message=texts.append)
    assert percents and all(0 <= p <= 99 for p in percents) and all(type(p) is int for p in percents)
    assert texts == result.messages and texts


class Stop(Exception):
    pass


@pytest.mark.parametrize("where, at", [("progress", 3), ("message", 2)])
def test_a_callback_that_raises_stops_the_enumeration_and_keeps_whole_records(where, at, model):
    reference = snapshot(_fresh(model))
    seen = []

    def callback(value):
        seen.append(value)
        if len(seen) == at:
            raise Stop("stop here")

    db = vekgeom.Database()
    with pytest.raises(Stop, match="stop here"):
        db.enumerate(model, groups=GROUPS, **{where: callback})
    # Only whole records stay: every face of every record left has its triangles.
    left = snapshot(db)
    assert left == reference[: len(left)]
    again = db.enumerate(model, groups=GROUPS)
    assert again.reused == list(range(len(left)))
    assert snapshot(db) == reference


@pytest.mark.parametrize("where", ["progress", "message"])
def test_a_stop_asked_for_by_a_callback_is_no_error_of_the_library(where, model, caplog):
    def callback(value):
        raise Stop("enough")

    with caplog.at_level(logging.DEBUG, logger="vekgeom"), pytest.raises(Stop, match="enough"):
        vekgeom.Database().enumerate(model, groups=GROUPS, **{where: callback})
    assert [r.getMessage() for r in caplog.records if r.name == "vekgeom"] == []


def test_a_callback_cannot_use_the_database_it_reports_on(model):
    db = vekgeom.Database()
    with pytest.raises(vekgeom.Error, match="the database is enumerating"):
        db.enumerate(model, groups=GROUPS, progress=lambda percent: db.records)
    assert db.enumerate(model, groups=GROUPS).rebuilt == [0, 1]


def _fresh(model):
    db = vekgeom.Database()
    db.enumerate(model, groups=GROUPS)
    return db


@pytest.mark.parametrize(
    "groups, error, message",
    [
        ({"kind": 0}, TypeError, "groups must be a list of dicts, not dict"),
        ([{"kind": 0, "bodies": [0, 5]}], ValueError,
         r"^groups\[0\]\['bodies'\]\[1\]: body index 5 is out of range \(the model has 3 bodies\)$"),
        ([{"bodies": [0]}], ValueError, r"^groups\[0\]: group 0 has no \"kind\"$"),
        ([{"kind": 0, "bodies": [0]}, {"kind": 1.5, "bodies": [1]}], ValueError,
         r"^groups\[1\]\['kind'\]: kind 1.5 is none that records are built from: 0 .* or 1 "),
        ([{"kind": 2, "bodies": [0]}], ValueError, r"^groups\[0\]\['kind'\]: kind 2 is none that records"),
        ([], ValueError, r"^groups: the list holds no group"),
        ([{"kind": 0, "bodies": []}], ValueError, r"^groups\[0\]\['bodies'\]: group 0 has no bodies$"),
        ([{"kind": 1, "bodies": [0]}, {"kind": 1, "bodies": [1, 0]}], ValueError,
         r"^groups\[1\]\['bodies'\]\[1\]: body 0 is in groups 0 and 1, both of kind 1"),
        ([{"kind": 0, "bodies": ["plate"]}], ValueError, r"^groups\[0\]\['bodies'\]\[0\]: no body is named \"plate\"$"),
        ([{"kind": 0, "bodies": [0], "colour": 1}], ValueError, r"unknown key \"colour\""),
        ([{"kind": 0, "bodies": "0"}], ValueError, r"\"bodies\" must be a list of body indices"),
        ([{"kind": 0, "bodies": [object()]}], TypeError, r"^groups\[0\]\['bodies'\]\[0\]: object is none of"),
        ([{"kind": 0, "bodies": [np.int64(0), 1]}, {"kind": 1, "bodies": (2,)}], None, None),
    ],
)
def test_groups_follow_the_rules_of_groups_files(model, groups, error, message):
    db = vekgeom.Database()
    if error is None:
        assert db.enumerate(model, groups=groups).rebuilt == [0, 1]
        return
    with pytest.raises(error, match=message):
        db.enumerate(model, groups=groups)
    assert db.records == []


def test_groups_name_bodies_by_the_names_of_their_parts(tmp_path, model, step_file):
    # The parts of the written file renamed: the two boxes "plate", the cylinder "pin".
    names = {"1": "assembly", "1.1": "plate", "1.2": "plate", "1.3": "pin"}
    text = re.sub(
        r"PRODUCT\('([^']*)',\s*'[^']*'",
        lambda m: "PRODUCT('{0}','{0}'".format(names[m.group(1).rsplit(" ", 1)[-1]]),
        step_file.read_text(),
    )
    named_file = tmp_path / "named.step"
    named_file.write_text(text)
    named = vekgeom.load_model(named_file)
    assert [b.name for b in named] == ["plate", "plate", "pin"]
    assert [b.name for b in model] == [""] * 3

    by_index, by_name = vekgeom.Database(), vekgeom.Database()
    by_index.enumerate(named, groups=GROUPS)
    by_name.enumerate(named, groups=[{"kind": 0, "bodies": ["plate", "pin"]}, {"kind": 1, "bodies": [0]}])
    assert snapshot(by_name) == snapshot(by_index)
    with pytest.raises(ValueError, match=r"^groups\[1\]\['bodies'\]\[0\]: body 0 is in groups 0 and 1"):
        vekgeom.Database().enumerate(named, groups=[{"kind": 1, "bodies": ["plate"]}, {"kind": 1, "bodies": [0]}])


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda db, m: db.enumerate(m, domain=(0, 0, 0, 1, 1)), ValueError, "domain must be six numbers"),
        (lambda db, m: db.enumerate(m, domain=(0, 0, 0, 1, 1, "1")), TypeError, r"domain\[5\] is str"),
        (lambda db, m: db.enumerate(m, domain=(0, 0, 0, 1, -1, 1)), ValueError, "each minimum at most its maximum"),
        (lambda db, m: db.enumerate(m, domain=(0, 0, 0, 1, float("nan"), 1)), ValueError, "finite"),
        (lambda db, m: db.enumerate(m, domain=(0, 0, 0, 10**400, 1, 1)), ValueError,
         r"domain must be finite: domain\[3\] is beyond any coordinate"),
        (lambda db, m: db.enumerate(m, domain=(0, -(10**400), 0, 1, 1, 1)), ValueError, r"domain\[1\] is beyond"),
        (lambda db, m: db.enumerate(m, domain=(0, 0, 0, 0, 1, 1)), ValueError,
         "must have a volume, not a width of 0 along x"),
        (lambda db, m: db.enumerate(m, domain=(0, 0, 5, 1, 1, 5)), ValueError, "not a width of 0 along z"),
        (lambda db, m: db.enumerate([m[0], m[1], m[0]]), ValueError,
         r"^bodies\[2\] is bodies\[0\] again \(body [0-9A-F-]{36}\): each body is given once$"),
        (lambda db, m: db.enumerate([m[0], vekgeom.restore_body(m[0].save_bytes())]), ValueError,
         r"^bodies\[1\] is bodies\[0\] again"),
        (lambda db, m: db.enumerate(m, progress=5), TypeError, "progress must be callable or None, not int"),
        (lambda db, m: db.enumerate([m[0], "box"]), TypeError, r"bodies\[1\] must be a vekgeom.Body, not str"),
        (lambda db, m: db.enumerate([vekgeom.make_box((0, 0, 0), (1, 1, 1))], groups=[{"kind": 0, "bodies": [0]}]),
         None, None),
    ],
)
def test_bad_enumeration_arguments_raise(model, call, error, message):
    db = vekgeom.Database()
    if error is None:
        call(db, model)
        return
    with pytest.raises(error, match=message):
        call(db, model)


@pytest.mark.parametrize(
    "call, message",
    [
        # Numbers beyond 32 bits never wrap round to a face or record that exists.
        (lambda db, m: db.triangles([2**32 + 5]), "no face numbered 4294967301$"),
        (lambda db, m: db.triangles([0, 2**40]), "no face numbered 1099511627776$"),
        (lambda db, m: db.triangles([-(2**32)]), "no face numbered -4294967296$"),
        (lambda db, m: db.triangles([2**70]), "no face numbered 1180591620717411303424$"),
        (lambda db, m: db.triangles(np.array([2**32 + 5], dtype=np.int64)), "no face numbered 4294967301$"),
        (lambda db, m: db.triangles(np.array([2**63 + 5], dtype=np.uint64)), "no face numbered 9223372036854775813$"),
        (lambda db, m: db.face(2**32), "no face numbered 4294967296$"),
        (lambda db, m: db.face(-(2**31) - 1), "no face numbered -2147483649$"),
        (lambda db, m: db.face(np.int64(2**32 + 5)), "no face numbered 4294967301$"),
        (lambda db, m: db.face_pieces(2**32, 0), "no face numbered 4294967296$"),
        (lambda db, m: db.face_pieces(0, 2**32), r"record 4294967296 is out of range \(the database has 2 records\)"),
        (lambda db, m: db.body_pieces(m[0], 2**32 + 1), r"record 4294967297 is out of range"),
        (lambda db, m: db.body_pieces(None, -(2**40)), r"record -1099511627776 is out of range"),
    ],
)
def test_numbers_beyond_32_bits_name_no_face_or_record(enumerated, model, call, message):
    db, _ = enumerated
    with pytest.raises(IndexError, match=message):
        call(db, model)


@pytest.mark.parametrize(
    "target, error, code",
    [
        (lambda folder: folder, IsADirectoryError, errno.EISDIR),
        (lambda folder: folder / "no" / "such" / "folder" / "x.vekdb", FileNotFoundError, errno.ENOENT),
        (lambda folder: "/proc/x.vekdb", FileNotFoundError, errno.ENOENT),
    ],
)
def test_a_save_that_cannot_write_raises_the_system_error(tmp_path, enumerated, caplog, target, error, code):
    db, _ = enumerated
    path = target(tmp_path)
    with caplog.at_level(logging.DEBUG, logger="vekgeom"), pytest.raises(error) as raised:
        db.save(path)
    assert (raised.value.errno, raised.value.filename) == (code, path)
    # The error says it all: no log line repeats it.
    assert [r.getMessage() for r in caplog.records if r.name == "vekgeom"] == []
    assert list(tmp_path.iterdir()) == []


def test_queries_outside_the_database_raise(tmp_path, enumerated, model):
    db, _ = enumerated
    with pytest.raises(IndexError, match="the database has no face numbered 99999"):
        db.face(99999)
    with pytest.raises(IndexError, match=r"record 2 is out of range \(the database has 2 records\)"):
        db.body_pieces(model[0], 2)
    with pytest.raises(TypeError, match="body must be a vekgeom.Body or None, not int"):
        db.body_pieces(3, 0)
    with pytest.raises(vekgeom.Error, match=r"^cannot save '.*/no/such/folder/x.vekdb': .* \(result \d+\)$"):
        db.save(tmp_path / "no" / "such" / "folder" / "x.vekdb")
    with pytest.raises(vekgeom.Error, match=r"^cannot open '.*/missing.vekdb': .* \(result 3\)$"):
        vekgeom.open_database(tmp_path / "missing.vekdb")
    damaged = tmp_path / "damaged.vekdb"
    damaged.write_bytes(b"\x00" * 64)
    with pytest.raises(vekgeom.Error, match=r"^cannot open '.*/damaged.vekdb': "):
        vekgeom.open_database(damaged)


def test_a_model_without_solids_needs_groups():
    sheetless = vekgeom.Database()
    with pytest.raises(ValueError, match="the bodies hold no solid to enumerate; name bodies in groups"):
        sheetless.enumerate([])
