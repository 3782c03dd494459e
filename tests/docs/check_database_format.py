#!/usr/bin/env python3
"""Reads database files with docs/vekdb_reader.py, which follows docs/database-format.md alone, and
checks what it reads against what vekgeom reports of the same files: the file of the first format
in tests/data and a database that vekgeom demo writes now.

    check_database_format.py VEKGEOM SAMPLE.vekdb WORK_DIR
"""
import json
import math
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs"))
import vekdb_reader  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def info(vekgeom, path):
    out = subprocess.run([vekgeom, "info", path, "--json"], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def compare_with_vekgeom(vekgeom, path):
    with open(path, "rb") as f:
        data = f.read()
    db = vekdb_reader.read_database(data)
    told = info(vekgeom, path)
    name = os.path.basename(path)
    check(db["bytesAfter"] == 0, f"{name}: {db['bytesAfter']} bytes after the last section")
    check(db["fileVersion"] == told["version"], f"{name}: file version {db['fileVersion']} against {told['version']}")
    sizes = told["sections"]
    for section in ("bodyGroups", "flaggedBodyIds", "faceKeyBases", "primaryBodies", "secondaryBodies",
                    "tertiaryBodies", "geometries", "bodyPieces", "faceTable", "cacheBodyIds", "faceBodyIdCache",
                    "faceBodyIdCache2"):
        check(len(db[section]) == sizes[section], f"{name}: {section} holds {len(db[section])}, vekgeom says "
              f"{sizes[section]}")
    check(len({b["guid"] for b in db["bodies"] if b["kernelBytes"] > 0}) == sizes["bodies"],
          f"{name}: bodies differ from vekgeom's {sizes['bodies']}")
    guids = [b["guid"] for b in db["bodies"]]
    check(guids == sorted(guids, key=guid_bytes), f"{name}: bodies are not in GUID order")
    for body in db["bodies"]:
        kernel = body.get("kernelRecord")
        check(kernel is not None and kernel["version"] == 1 and kernel["checksumMatches"],
              f"{name}: body {body['guid']} has no sound kernel record")
    faces = {f["faceNumber"]: f for f in db["faceTable"]}
    summary = vekdb_reader.summary(db)
    for index, (record, told_record) in enumerate(zip(summary["records"], told["geometries"])):
        stored = db["geometries"][index]
        check(stored["id"] == told_record["guid"], f"{name}: record {index} GUID {stored['id']}")
        check(record["kind"] == told_record["kind"], f"{name}: record {index} kind {record['kind']}")
        check(record["bodies"] == told_record["bodies"], f"{name}: record {index} bodies {record['bodies']}")
        check(record["faces"] == told_record["faces"], f"{name}: record {index} faces {record['faces']}")
        check(record["triangles"] == told_record["triangles"], f"{name}: record {index} triangles")
        check(math.isclose(stored["maxDeviation"], told_record["maxDeviation"], rel_tol=1e-9),
              f"{name}: record {index} maxDeviation {stored['maxDeviation']}")
        for number in stored["faceNumbers"]:
            face = faces[number]
            # Record faces carry key 0 and link their overlap entries, which link them back.
            check(face["faceKey"] == 0, f"{name}: record face {number} has key {face['faceKey']}")
            for linked in face["linkedFaceNumbers"]:
                check(faces[linked]["linkedFaceNumbers"] == [number], f"{name}: entry {linked} does not link {number}")
                check(faces[linked]["faceKey"] > 0, f"{name}: overlap entry {linked} has no face key")
    for face in db["faceTable"]:
        normals = face["normals"]
        for t in range(0, len(normals), 3):
            length = math.sqrt(sum(x * x for x in normals[t:t + 3]))
            if not math.isclose(length, 1.0, abs_tol=1e-3):
                failures.append(f"{name}: face {face['faceNumber']} has a normal of length {length}")
                break
    check(len(db["box"]) == 6 and all(db["box"][k] <= db["box"][k + 3] for k in range(3)), f"{name}: domain box")
    return db, summary


def guid_bytes(text):
    import uuid
    return uuid.UUID(text).bytes_le


def main(argv):
    vekgeom, sample, work = argv[1], argv[2], argv[3]
    os.makedirs(work, exist_ok=True)
    db, summary = compare_with_vekgeom(vekgeom, sample)
    records = summary["records"]
    check([r["kind"] for r in records] == [0, 1], "the sample's records are not of kinds 0 and 1")
    check(records[0]["faces"] == 12 and records[0]["triangles"] == 528, "the sample's record 0 differs")
    check(len(db["bodies"]) == 2 and len(db["faceTable"]) == 24, "the sample's bodies or faces differ")

    demo = os.path.join(work, "demo.vekdb")
    try:
        subprocess.run([vekgeom, "demo", "--out", demo], check=True, capture_output=True)
        db, summary = compare_with_vekgeom(vekgeom, demo)
        check(len(summary["records"]) == 2, "the demo's database does not hold two records")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
