#!/usr/bin/env python3
"""Damaged copies of a STEP model, read by vekgeom: which of them lose bodies without a word.

    python3 scripts/damaged_step_models.py [--vekgeom build/tools/vekgeom] [--list] [MODEL.stp]

Each copy either lacks one entity of the model (its whole statement) or has one reference of an
entity replaced by #0. The entities are taken from every type the file uses, a few of each spread
over the file, so that the copies damage its assembly structure as well as its geometry. Every
copy is read with `vekgeom inspect --json`, and its outcome is one of

    whole     read, with as many solids and sheets as the model
    refused   not read (exit 1), with a reason
    lost      read (exit 0) with fewer solids: bodies lost, or solids come apart into sheets
    gained    read (exit 0) with more solids, or sheets the model has not
    broken    anything else: a crash, a hang (60 s), output that is no JSON

The first column counts what vekgeom gives when it does not refuse a model whose parts gave no
body, as it did before it checked for them: a copy refused for missing parts is read again with
--partial, which gives the same bodies. The second counts what it does now. With --list, the
copies that lost or gained bodies, or broke, are named. The model defaults to
../shared/models/as1-oc-214.stp.
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
STATEMENT = re.compile(r"#(\d+)\s*=\s*(.*?);\s*$", re.S)
REFERENCE = re.compile(r"#\d+")
PER_TYPE = 6  # entities of each type that are damaged
REFERENCES = 3  # references of each such entity that are zeroed
PARTIAL_HINT = "--partial reads the rest"
OUTCOMES = ("whole", "refused", "lost", "gained", "broken")


def statements(text):
    """The DATA section's statements as (start, end, type) spans of the text."""
    data = text.index("DATA;") + len("DATA;")
    end = text.index("ENDSEC;", data)
    spans = []
    start = data
    for match in re.finditer(r";[ \t]*\r?\n", text[data:end]):
        stop = data + match.end()
        body = STATEMENT.match(text[start:stop].strip())
        if body:
            kind = re.match(r"\(?\s*([A-Z_0-9]*)", body.group(2)).group(1) or "COMPLEX"
            spans.append((start, stop, kind))
        start = stop
    return spans


def variants(text):
    """(name, text) of every damaged copy, in a fixed order."""
    by_type = collections.defaultdict(list)
    for span in statements(text):
        by_type[span[2]].append(span)
    for kind in sorted(by_type):
        spans = by_type[kind]
        chosen = [spans[i * len(spans) // min(PER_TYPE, len(spans))] for i in range(min(PER_TYPE, len(spans)))]
        for start, stop, _ in chosen:
            number = re.match(r"\s*#(\d+)", text[start:stop]).group(1)
            yield "drop-%s-%s" % (kind.lower(), number), text[:start] + text[stop:]
            right = text.index("=", start) + 1
            references = list(REFERENCE.finditer(text, right, stop))
            for reference in references[:REFERENCES]:
                damaged = text[: reference.start()] + "#0" + text[reference.end() :]
                yield "zero-%s-%s-%s" % (kind.lower(), number, reference.group(0)[1:]), damaged


def read(vekgeom, path, partial=False):
    """`vekgeom inspect` of one file: (exit status or None, {kind: bodies} or None, reason)."""
    command = [vekgeom, "inspect", path, "--json"] + (["--partial"] if partial else [])
    try:
        run = subprocess.run(command, capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None, None, "timed out"
    if run.returncode != 0:
        return run.returncode, None, run.stderr.strip()
    try:
        bodies = json.loads(run.stdout)["bodies"]
    except (ValueError, KeyError):
        return run.returncode, None, "no JSON"
    return 0, collections.Counter(body["kind"] for body in bodies), ""


def outcome(status, kinds, model):
    if status == 1:
        return "refused"
    if status != 0 or kinds is None:
        return "broken"
    if kinds == model:
        return "whole"
    return "lost" if kinds["solid"] < model["solid"] else "gained"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("model", nargs="?", default=os.path.join(HERE, "..", "..", "shared", "models", "as1-oc-214.stp"))
    parser.add_argument("--vekgeom", default=os.path.join(HERE, "..", "build", "tools", "vekgeom"))
    parser.add_argument("--list", action="store_true", help="name the copies that lost or gained bodies")
    arguments = parser.parse_args()
    with open(arguments.model, encoding="latin-1", newline="") as model:
        text = model.read()
    status, whole, why = read(arguments.vekgeom, arguments.model)
    if status != 0:
        sys.exit("damaged_step_models: the model itself is not read: %s" % why)

    counts = {"before": collections.Counter(), "now": collections.Counter()}
    noted = []
    with tempfile.TemporaryDirectory() as folder:
        for name, damaged in variants(text):
            path = os.path.join(folder, name + ".stp")
            with open(path, "w", encoding="latin-1", newline="") as copy:
                copy.write(damaged)
            status, kinds, why = read(arguments.vekgeom, path)
            now = outcome(status, kinds, whole)
            before = now
            if now == "refused" and PARTIAL_HINT in why:
                status, kinds, why = read(arguments.vekgeom, path, partial=True)
                before = outcome(status, kinds, whole)
            counts["before"][before] += 1
            counts["now"][now] += 1
            for when, result in (("before", before), ("now", now)):
                if result in ("lost", "gained", "broken"):
                    described = why or ", ".join("%d %s" % (n, kind) for kind, n in sorted(kinds.items()))
                    noted.append("  %-6s %-7s %-48s %s" % (when, result, name, described))
            os.unlink(path)
    total = sum(counts["now"].values())
    shape = ", ".join("%d %ss" % (n, kind) for kind, n in sorted(whole.items()))
    print("%s: %s; %d damaged copies" % (arguments.model, shape, total))
    print("  %-8s %10s %6s" % ("", "unchecked", "now"))
    for result in OUTCOMES:
        print("  %-8s %10d %6d" % (result, counts["before"][result], counts["now"][result]))
    if arguments.list:
        for line in noted:
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
