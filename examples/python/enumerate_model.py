#!/usr/bin/env python3
"""Enumerates a model into two groups, prints its geometry records and writes each record's
triangles to a numpy .npz file.

    PYTHONPATH=build/python python3 examples/python/enumerate_model.py MODEL.step [OUT.npz]

Group 0 is the union of every solid; group 1 (kind 1) what is left of the model without the first
solid. OUT.npz (records.npz unless named) holds, for each record N, recordN_triangles and
recordN_normals (float32, shape (n, 3, 3)) and recordN_face_triangles (triangles per face).
"""

import sys

import numpy as np

import vekgeom


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    model, out = argv[1], argv[2] if len(argv) == 3 else "records.npz"
    try:
        bodies = vekgeom.load_model(model)
        solids = [i for i, body in enumerate(bodies) if body.kind == "solid"]
        if not solids:
            raise vekgeom.Error(f"'{model}' has no solid to enumerate")
        groups = [{"kind": 0, "bodies": solids}, {"kind": 1, "bodies": solids[:1]}]
        db = vekgeom.Database()
        db.enumerate(bodies, groups=groups)
    except vekgeom.Error as error:
        print(f"enumerate_model: {error}", file=sys.stderr)
        return 1

    print(f"{model}: {len(bodies)} bodies, {len(groups)} groups")
    print(f"{'record':>6} {'kind':>5} {'bodies':>7} {'volume':>14} {'faces':>6} {'overlaps':>9} {'triangles':>10}")
    arrays = {}
    for record in db.records:
        print(f"{record.index:>6} {record.kind:>5} {len(record.bodies):>7} {record.volume:>14.6g} "
              f"{len(record.face_numbers):>6} {len(record.overlap_numbers):>9} {record.triangles:>10}")
        faces = [db.face(int(number)) for number in record.face_numbers]
        empty = np.empty((0, 3, 3), np.float32)
        arrays[f"record{record.index}_triangles"] = np.concatenate([f.triangles for f in faces] or [empty])
        arrays[f"record{record.index}_normals"] = np.concatenate([f.normals for f in faces] or [empty])
        arrays[f"record{record.index}_face_triangles"] = np.array([len(f.triangles) for f in faces], np.int32)
    np.savez(out, **arrays)
    print(f"written: {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
