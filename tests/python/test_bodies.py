"""Bodies: made in code, read from model files, saved to bytes and restored; and their errors."""

import math
import re
import warnings

import pytest

import vekgeom
from conftest import make_model


def test_bodies_made_in_code_measure_as_their_primitives(model):
    box = model[0]
    assert (box.kind, box.faces, box.box) == ("solid", 6, (0.0, 0.0, 0.0, 10.0, 10.0, 10.0))
    made = [
        (box, 1000.0, 6),
        (vekgeom.make_cylinder((5, 5, -2), (0, 0, 1), 2, 14), math.pi * 4 * 14, 3),
        (vekgeom.make_cone((0, 0, 0), (1, 0, 0), 2, 0, 3), math.pi * 4, 2),
        (vekgeom.make_sphere((1, 2, 3), 4), 4 / 3 * math.pi * 4**3, 1),
    ]
    for body, volume, faces in made:
        assert (body.volume, body.faces) == (pytest.approx(volume, rel=1e-6), faces)
    # Equal primitives made apart are two bodies with GUIDs of their own.
    again = vekgeom.make_box((0, 0, 0), (10, 10, 10))
    assert again != box and again.guid != box.guid
    assert len({box, box, again}) == 2


def test_body_bytes_restore_the_same_body_with_its_guid(model):
    for body in model:
        restored = vekgeom.restore_body(body.save_bytes())
        assert restored.guid == body.guid
        assert restored.volume == pytest.approx(body.volume, rel=1e-12)
        assert restored.box == pytest.approx(body.box)


def test_a_model_file_loads_with_guids_of_the_bodies_content(tmp_path, step_file):
    first = vekgeom.load_model(step_file)
    second = vekgeom.load_model(str(step_file).encode())
    assert [b.kind for b in first] == ["solid"] * 3
    assert [b.volume for b in first] == pytest.approx([b.volume for b in make_model()], rel=1e-9)
    # The same model gives the same GUIDs in every run.
    assert [b.guid for b in first] == [b.guid for b in second]
    brep = tmp_path / "model.brep"
    vekgeom.save_model(brep, first)
    assert [b.volume for b in vekgeom.load_model(brep)] == pytest.approx([b.volume for b in first], rel=1e-9)


def test_unreadable_input_raises_the_message_vekgeom_prints(tmp_path):
    missing = tmp_path / "missing.step"
    with pytest.raises(vekgeom.Error, match=r"missing\.step") as raised:
        vekgeom.load_model(missing)
    assert raised.value.result == 3

    damaged = tmp_path / "damaged.step"
    damaged.write_bytes(b"ISO-10303-21;\nHEADER;\nthis is no STEP file\x00\xff")
    with pytest.raises(vekgeom.Error, match=r"damaged\.step"):
        vekgeom.load_model(damaged)

    record = bytearray(vekgeom.make_box((0, 0, 0), (1, 1, 1)).save_bytes())
    with pytest.raises(vekgeom.Error, match=r"^cannot restore the body: .* \(result 11\)$"):
        vekgeom.restore_body(bytes(record[:30]))
    with pytest.raises(ValueError, match="empty bytes"):
        vekgeom.restore_body(b"")

    with pytest.raises(vekgeom.Error, match=r"\.txt"):
        vekgeom.save_model(tmp_path / "model.txt", [vekgeom.make_box((0, 0, 0), (1, 1, 1))])
    assert not (tmp_path / "model.txt").exists()


def _drop_first_vertex(text):
    """The STEP text without its first point of a solid's edges."""
    found = re.search(r"\n#\d+ = VERTEX_POINT\([^;]*;", text)
    return text[: found.start()] + text[found.end() :]


def _zero_first_placed_part(text):
    """The STEP text with the part that the assembly's first placement places made #0."""
    found = re.search(r"REPRESENTATION_RELATIONSHIP\('',\s*'',\s*(#\d+)", text)
    return text[: found.start(1)] + "#0" + text[found.end(1) :]


@pytest.mark.parametrize(
    "damage, what",
    [
        (_drop_first_vertex, r"its solid #\d+ gave no shape \(#\d+: .*illegal type\)"),
        (_zero_first_placed_part, r"its solid #\d+ gave no shape \(#\d+: .*[Uu]nresolved reference\)"),
    ],
)
def test_a_step_file_that_lost_a_part_is_refused_unless_partial(tmp_path, step_file, damage, what):
    damaged = tmp_path / "damaged.step"
    damaged.write_text(damage(step_file.read_text()))
    pattern = r"^cannot read STEP file '.*damaged\.step': part '[^']+' is missing: " + what
    with pytest.raises(vekgeom.Error, match=pattern + r"; partial=True reads the rest$") as raised:
        vekgeom.load_model(damaged)
    assert raised.value.result == 3
    with pytest.warns(UserWarning) as warned:
        read = vekgeom.load_model(damaged, partial=True)
    assert len(warned) == 1 and re.search(r"damaged\.step': part '[^']+' is missing: " + what, str(warned[0].message))
    assert [b.kind for b in read] == ["solid", "solid"]
    # A whole model warns of nothing.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert len(vekgeom.load_model(step_file, partial=True)) == 3


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: vekgeom.load_model(42), TypeError, "a file name must be str, bytes or os.PathLike, not int"),
        (lambda: vekgeom.load_model("a\0b.step"), ValueError, "null byte"),
        (lambda: vekgeom.save_model("m.step", [vekgeom.make_box((0, 0, 0), (1, 1, 1)), 7]), TypeError,
         r"bodies\[1\] must be a vekgeom.Body, not int"),
        (lambda: vekgeom.save_model("m.step", "bodies"), TypeError, "bodies must be a sequence of vekgeom.Body, not str"),
        (lambda: vekgeom.make_box((0, 0, 0), (1, 0, 1)), ValueError, "cannot make the box"),
        (lambda: vekgeom.make_sphere((0, 0, 0), -1), ValueError, "cannot make the sphere"),
        (lambda: vekgeom.make_box((0, 0), (1, 1, 1)), TypeError, "incompatible function arguments"),
        (lambda: vekgeom.restore_body("text"), TypeError, "incompatible function arguments"),
    ],
)
def test_wrong_arguments_raise_before_the_library_runs(call, error, message):
    with pytest.raises(error, match=message):
        call()
