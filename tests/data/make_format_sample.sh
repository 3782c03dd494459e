#!/usr/bin/env bash
# How tests/data/format-v1-sample.vekdb was made: by vekgeom of commit 46efc9e (the database file
# format as it stood before the database was reshaped), from the second half of the sample part
# cut across x, enumerated into two groups. Tests check that the file still opens unchanged and saves
# byte-identical. Run it with VEKGEOM pointing at a vekgeom built from that commit.
set -euo pipefail
vekgeom=${VEKGEOM:?set VEKGEOM to a vekgeom built from commit 46efc9e}
model=${1:-../shared/models/face_recognition_sample_part.stp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$vekgeom" split "$model" --body 0 --direction 1,0,0 --out "$work/a.brep" "$work/b.brep"
echo '[{"kind": 0, "bodies": [0]}, {"kind": 1, "bodies": [0]}]' > "$work/groups.json"
"$vekgeom" enumerate "$work/b.brep" --groups "$work/groups.json" --out "$(dirname "$0")/format-v1-sample.vekdb"
