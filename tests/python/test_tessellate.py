"""Tessellation for display."""

import numpy as np
import pytest

import vekgeom
from conftest import face_area


def test_bodies_tessellate_into_their_surfaces(model):
    box = model[0]
    model[1] = vekgeom.make_sphere((10, 10, 10), 4)
    coarse = vekgeom.tessellate(model)
    fine = vekgeom.tessellate(model, fine=True)
    for body in coarse + fine:
        assert body.triangles.dtype == np.float32 and body.triangles.shape[1:] == (3, 3)
        assert body.normals.shape == body.triangles.shape
        assert body.face_triangles.sum() == len(body.triangles)
        assert body.chord_tolerance > 0
        assert np.allclose(np.linalg.norm(body.normals, axis=2), 1.0, atol=1e-3)
    assert len(coarse[0].triangles) == 12 and face_area(coarse[0].triangles) == pytest.approx(600.0, rel=1e-6)
    assert list(coarse[0].face_triangles) == [2] * 6
    # Out of the box: every corner normal of a box face points away from the box's centre.
    centres = coarse[0].triangles.mean(axis=1) - 5.0
    assert (np.einsum("ij,ij->i", centres, coarse[0].normals[:, 0]) > 0).all()
    # Finer: a smaller tolerance, more triangles, and a sphere's area closer to 4 pi r^2.
    assert fine[1].chord_tolerance < coarse[1].chord_tolerance
    assert len(fine[1].triangles) > len(coarse[1].triangles)
    exact = 4 * np.pi * 16
    assert abs(face_area(fine[1].triangles) - exact) < abs(face_area(coarse[1].triangles) - exact)
    # The arrays are the caller's own.
    coarse[0].triangles[0, 0, 0] = 99.0
    assert vekgeom.tessellate([box])[0].triangles[0, 0, 0] != 99.0


def test_tessellate_refuses_what_is_no_body():
    with pytest.raises(TypeError, match=r"bodies\[0\] must be a vekgeom.Body, not tuple"):
        vekgeom.tessellate([(0, 0, 0)])
    assert vekgeom.tessellate([]) == []
