#!/usr/bin/env python3
"""What the Python module costs over the C++ interfaces, side by side in one run.

    PYTHONPATH=build/python python3 bench/python_overhead.py [MODEL.step] [ROUNDS]
        [--cpp build/bench/python_overhead_bench]

The same work through both, each round in a fresh process of each side, timed inside it
(bench/python_overhead_bench.cpp is the C++ side):
  enumerate   load the model with content GUIDs and enumerate it (vekgeom enumerate's defaults)
  read        list the records and read every face's and overlap piece's triangles (into numpy
              with Database.triangles; the mean of 200 passes); also shown through Database.face()
  tessellate  tessellate every body as `vekgeom tessellate` does (into numpy)
Rounds alternate the sides; medians are compared. The model defaults to as1-oc-214.stp in
../shared/models beside the repository, or where that is missing to a plate with bolts made in
code. Goals: (enumerate + tessellate) at most 1.05 times the
C++ side, read at most 1.2 times.
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
# Reading is quick: it is timed over several passes (as on the C++ side).
READ_PASSES = 200


def python_round(model):
    """One round of the Python side, in this process: the seconds of each phase."""
    import vekgeom

    start = time.perf_counter()
    bodies = vekgeom.load_model(model)
    db = vekgeom.Database()
    db.enumerate(bodies)
    enumerated = time.perf_counter()
    for _ in range(READ_PASSES):
        triangles = 0
        for record in db.records:
            for numbers in (record.face_numbers, record.overlap_numbers):
                for array in db.triangles(numbers):
                    triangles += len(array)
    read = time.perf_counter()
    for _ in range(READ_PASSES):
        for record in db.records:
            for numbers in (record.face_numbers, record.overlap_numbers):
                for number in numbers.tolist():
                    len(db.face(number).triangles)
    faces = time.perf_counter()
    tessellated = sum(len(body.triangles) for body in vekgeom.tessellate(bodies))
    done = time.perf_counter()
    return {"enumerate": enumerated - start, "read": (read - enumerated) / READ_PASSES,
            "read by face": (faces - read) / READ_PASSES, "tessellate": done - faces,
            "triangles": triangles, "tessellated": tessellated}


def side(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"python_overhead: {' '.join(map(str, command))} failed:\n{done.stderr}")
    return json.loads(done.stdout.splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("model", nargs="?")
    parser.add_argument("rounds", nargs="?", type=int, default=3)
    parser.add_argument("--cpp", default=ROOT / "build" / "bench" / "python_overhead_bench")
    parser.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        print(json.dumps(python_round(args.model)))
        return 0
    with tempfile.TemporaryDirectory() as folder:
        if args.model is None:
            args.model = ROOT.parent / "shared" / "models" / "as1-oc-214.stp"
            if not args.model.is_file():
                args.model = made_model(pathlib.Path(folder) / "plate-with-bolts.step")
        if not pathlib.Path(args.model).is_file():
            sys.exit(f"python_overhead: no model {args.model}")
        return compare(args)


def made_model(path):
    """A plate with eight bolts through it, written as a STEP file."""
    import vekgeom

    bodies = [vekgeom.make_box((0, 0, 0), (200, 100, 10))]
    for i in range(4):
        for j in range(2):
            base = (40.0 + 40 * i, 30.0 + 40 * j, -6.0)
            bodies.append(vekgeom.make_cylinder(base, (0, 0, 1), 4, 24))
            bodies.append(vekgeom.make_cylinder((base[0], base[1], -12.0), (0, 0, 1), 7, 6))
    vekgeom.save_model(path, bodies)
    return path


def compare(args):
    python, cpp = [], []
    for _ in range(args.rounds):
        cpp.append(side([args.cpp, args.model]))
        python.append(side([sys.executable, __file__, "--child", args.model]))
    for p, c in zip(python, cpp):
        if (p["triangles"], p["tessellated"]) != (c["triangles"], c["tessellated"]):
            sys.exit(f"python_overhead: the sides did different work: {p} against {c}")

    def median(rounds, *phases):
        return statistics.median(sum(r[phase] for phase in phases) for r in rounds)

    print(f"python_overhead: {args.model}, {args.rounds} rounds of each side (medians, seconds)")
    print(f"  {'':28}{'C++':>10}{'Python':>10}{'ratio':>8}{'goal':>8}")
    failed = False
    rows = (  # name, the C++ side's phases, the Python side's, goal
        ("enumerate", ("enumerate",), ("enumerate",), None),
        ("tessellate", ("tessellate",), ("tessellate",), None),
        ("enumerate + tessellate", ("enumerate", "tessellate"), ("enumerate", "tessellate"), 1.05),
        ("read every face's triangles", ("read",), ("read",), 1.2),
        ("  the same by Database.face()", ("read",), ("read by face",), None),
    )
    for name, cpp_phases, python_phases, goal in rows:
        c, p = median(cpp, *cpp_phases), median(python, *python_phases)
        ratio = p / c
        verdict = "" if goal is None else f"{'<=' if ratio <= goal else '> '}{goal}"
        failed |= goal is not None and ratio > goal
        print(f"  {name:28}{c:10.4f}{p:10.4f}{ratio:8.3f}{verdict:>8}")
    print(f"  triangles read {python[0]['triangles']}, tessellated {python[0]['tessellated']}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
