#!/usr/bin/env bash
# Draws the pictures of docs/concepts.md with vekgeom render, from the demo and from a small
# assembly made in code (scripts/make_doc_assembly.cpp, built here against the build tree):
#
#   bash scripts/make_doc_pictures.sh [BUILD_DIR]     # default: build
#
# The pictures go to docs/pictures/; nothing else is left behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
vekgeom=$build/tools/vekgeom
out=$root/docs/pictures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The assembly, written as a STEP file by the library's own helpers.
libdirs=()
for lib in libvek_system.so libvek_utils.so; do
  found=$(find "$build" -name "$lib" -print -quit)
  [ -n "$found" ] || { echo "make_doc_pictures: $lib is not built in $build" >&2; exit 1; }
  libdirs+=("$(dirname "$found")")
done
g++ -std=c++17 -O1 -I"$root/include" -I"$build/include" "$root/scripts/make_doc_assembly.cpp" \
  -L"${libdirs[0]}" -L"${libdirs[1]}" -Wl,-rpath,"${libdirs[0]}:${libdirs[1]}" -lvek_system -lvek_utils \
  -o "$work/make_doc_assembly"
"$work/make_doc_assembly" "$work/assembly.step"
echo '[{"kind": 0, "bodies": [0, 1, 4]}, {"kind": 1, "bodies": [3]}]' >"$work/groups.json"
"$vekgeom" enumerate "$work/assembly.step" --groups "$work/groups.json" --out "$work/assembly.vekdb" >/dev/null
"$vekgeom" demo --out "$work/demo.vekdb" >/dev/null

mkdir -p "$out"
size=640x400
"$vekgeom" render "$work/assembly.step" --out "$out/assembly_bodies.png" --size $size >/dev/null
"$vekgeom" render "$work/assembly.vekdb" --out "$out/assembly_record0.png" --records 0 --size $size >/dev/null
"$vekgeom" render "$work/assembly.vekdb" --out "$out/assembly_record1.png" --records 1 --size $size >/dev/null
"$vekgeom" render "$work/demo.vekdb" --out "$out/demo_records.png" --size $size >/dev/null
"$vekgeom" render "$work/demo.vekdb" --out "$out/demo_record0.png" --records 0 --size $size >/dev/null
"$vekgeom" render "$work/demo.vekdb" --out "$out/demo_record1.png" --records 1 --size $size >/dev/null
ls -l "$out"
