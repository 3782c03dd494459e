#!/usr/bin/env python3
"""Reads a vekgeom database file (.vekdb) following docs/database-format.md, and prints what it holds.

    python3 docs/vekdb_reader.py FILE.vekdb [--json]

Uses only the standard library. It reads every section, checks what the format says a reader checks,
and decodes every triangle block; it does not decode the kernel's bytes inside the body records.
"""
import json
import math
import struct
import sys
import zlib

MAGIC = "vek_db\0".encode("utf-16-le")  # 14 bytes
BYTES_PER_TRIANGLE = 96


class FormatError(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def remaining(self):
        return len(self.data) - self.at

    def take(self, size):
        if size > self.remaining():
            raise FormatError(f"the file ends inside a field at byte {self.at}")
        chunk = self.data[self.at:self.at + size]
        self.at += size
        return chunk

    def int32(self):
        return struct.unpack("<i", self.take(4))[0]

    def uint32(self):
        return struct.unpack("<I", self.take(4))[0]

    def double(self):
        return struct.unpack("<d", self.take(8))[0]

    def byte(self):
        return self.take(1)[0]

    def guid(self):
        d1, d2, d3 = struct.unpack("<IHH", self.take(8))
        d4 = self.take(8)
        return f"{d1:08X}-{d2:04X}-{d3:04X}-{d4[:2].hex().upper()}-{d4[2:].hex().upper()}"

    def version(self, newest=1):
        v = self.int32()
        if v > newest:
            raise FormatError(f"version {v} is newer than {newest} (result 19)")
        if v < 0:
            raise FormatError(f"negative version {v} (result 11)")
        return v

    def count(self, min_bytes_each):
        n = self.int32()
        if n < 0 or n * min_bytes_each > self.remaining():
            raise FormatError(f"count {n} at byte {self.at - 4} cannot fit in the bytes left (result 11)")
        return n

    def guid_set(self):
        return [self.guid() for _ in range(self.count(16))]

    def body_list(self):
        self.version()
        return [self.guid() for _ in range(self.count(16))]

    def bodies_collection(self):
        self.version()
        return {"guids": self.guid_set(), "bodies": self.body_list()}

    def body_record(self):
        version = self.uint32()
        if version > 1:
            raise FormatError(f"body record version {version} is newer than 1 (result 19)")
        guid = self.guid()
        size = self.int32()
        if size < 0 or size > self.remaining():
            raise FormatError(f"body record of {size} kernel bytes does not fit (result 11)")
        kernel = self.take(size)
        body = {"guid": guid, "kernelBytes": size}
        if size >= 16 and kernel[:4] == b"VKBR":
            kernel_version, length, crc = struct.unpack("<III", kernel[4:16])
            body["kernelRecord"] = {"version": kernel_version, "payload": length, "checksum": crc,
                                    "checksumMatches": length == size - 16 and zlib.crc32(kernel[16:]) == crc}
        return body

    def triangle_block(self, n):
        block = self.take(n * BYTES_PER_TRIANGLE)
        floats = struct.unpack(f"<{24 * n}f", block)
        positions = floats[:9 * n]
        normals = floats[9 * n:18 * n]
        axes = floats[18 * n:]  # per triangle: first axis (3), second axis (3)
        return positions, normals, axes


def read_database(data):
    r = Reader(data)
    out = {}
    if r.take(14) != MAGIC:
        raise FormatError("no database file: the header is not \"vek_db\" (result 11)")
    out["fileVersion"] = r.version()

    r.version()
    out["bodyGroups"] = [r.guid_set() for _ in range(r.count(4))]

    r.version()
    bodies = [r.body_record() for _ in range(r.count(24))]
    out["bodies"] = bodies

    out["box"] = [r.double() for _ in range(6)]
    out["flaggedBodyIds"] = r.guid_set()

    r.version()
    out["faceKeyBases"] = [{"body": r.guid(), "firstKey": r.int32()} for _ in range(r.count(20))]

    out["primaryBodies"] = r.body_list()
    out["secondaryBodies"] = r.body_list()
    out["tertiaryBodies"] = r.body_list()

    r.version()
    geometries = []
    for _ in range(r.count(64)):
        record_version = r.version(newest=2)
        record = {"collection": r.bodies_collection(), "bodies": r.body_list(), "kind": r.int32(),
                  "id": r.guid(), "maxDeviation": r.double(), "firstFaceNumber": r.int32()}
        record["faceNumbers"] = [r.int32() for _ in range(r.count(4))]
        flags = r.int32() if record_version >= 2 else 0
        record["suspect"] = (flags & 1) != 0
        record["remainder"] = (flags & 2) != 0
        geometries.append(record)
    out["geometries"] = geometries

    r.version()
    pieces = []
    for _ in range(r.count(20)):
        guid = r.guid()
        elements = []
        for _ in range(r.count(1)):
            empty = r.byte()
            elements.append(None if empty != 0 else r.body_list())
        pieces.append({"body": guid, "elements": elements})
    out["bodyPieces"] = pieces

    r.version()
    faces = []
    for _ in range(r.count(44)):
        body = r.guid()
        r.version()
        linked = [r.int32() for _ in range(r.count(4))]
        triangles = r.count(BYTES_PER_TRIANGLE)
        position = r.at
        positions, normals, axes = r.triangle_block(triangles)
        if not all(math.isfinite(x) for x in positions):
            raise FormatError(f"a triangle block at byte {position} holds coordinates that are no numbers")
        attribute = r.int32()
        faces.append({"body": body, "linkedFaceNumbers": linked, "triangles": triangles, "blockAt": position,
                      "attribute": attribute, "faceKey": r.int32(), "faceNumber": r.int32(),
                      "bodyFaceIndex": r.int32(), "area": area(positions), "normals": normals})
    out["faceTable"] = faces

    out["cacheBodyIds"] = r.guid_set()
    for name in ("faceBodyIdCache", "faceBodyIdCache2"):
        r.version()
        out[name] = [{"key": r.int32(), "bodies": r.guid_set()} for _ in range(r.count(8))]
    out["bytesRead"] = r.at
    out["bytesAfter"] = r.remaining()
    return out


def area(positions):
    total = 0.0
    for t in range(0, len(positions), 9):
        a, b, c = positions[t:t + 3], positions[t + 3:t + 6], positions[t + 6:t + 9]
        u = [b[k] - a[k] for k in range(3)]
        w = [c[k] - a[k] for k in range(3)]
        n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
        total += 0.5 * math.sqrt(sum(x * x for x in n))
    return total


def summary(db):
    faces = {f["faceNumber"]: f for f in db["faceTable"]}
    records = []
    for index, g in enumerate(db["geometries"]):
        own = [faces[n] for n in g["faceNumbers"] if n in faces]
        linked = [faces[n] for f in own for n in f["linkedFaceNumbers"] if n in faces]
        records.append({"index": index, "kind": g["kind"], "bodies": len(g["bodies"]), "faces": len(own),
                        "triangles": sum(f["triangles"] for f in own),
                        "overlapEntries": sum(len(f["linkedFaceNumbers"]) for f in own),
                        "overlapTriangles": sum(f["triangles"] for f in linked),
                        "faceArea": sum(f["area"] for f in own), "overlapArea": sum(f["area"] for f in linked)})
    return {"fileVersion": db["fileVersion"], "bodies": len(db["bodies"]), "box": db["box"],
            "faceTable": len(db["faceTable"]), "records": records,
            "bytesRead": db["bytesRead"], "bytesAfter": db["bytesAfter"]}


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        db = read_database(data)
    except FormatError as error:
        print(f"vekdb_reader: {argv[1]}: {error}", file=sys.stderr)
        return 1
    s = summary(db)
    if "--json" in argv[2:]:
        print(json.dumps(s, indent=2))
        return 0
    print(f"{argv[1]}: file version {s['fileVersion']}, {s['bodies']} bodies, {s['faceTable']} face entries, "
          f"{s['bytesRead']} bytes read, {s['bytesAfter']} after the last section")
    for rec in s["records"]:
        print(f"  record {rec['index']}: kind {rec['kind']}, {rec['bodies']} bodies, {rec['faces']} faces, "
              f"{rec['triangles']} triangles, {rec['overlapEntries']} overlap entries "
              f"({rec['overlapTriangles']} triangles), face area {rec['faceArea']:.6g}, "
              f"overlap area {rec['overlapArea']:.6g}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
