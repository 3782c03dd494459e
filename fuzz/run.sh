#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) into build-fuzz/, writes their seed
# corpora and runs each target for SECONDS (default 60). A crash stops with the failing input
# saved beside the corpus and a non-zero exit. The kernel's readers run in child processes,
# where libFuzzer's malloc limit still watches: a child refused a giant allocation may leave an
# oom- file of its own while the run goes on.
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ "$seconds" -gt 0 ] || { echo "fuzz/run.sh: SECONDS must be a positive number" >&2; exit 2; }
dir=${VEK_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_FUZZ=ON \
  -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_BENCH=OFF
cmake --build "$dir" -j2

work="$dir/fuzz-run"
rm -rf "$work/seeds"
mkdir -p "$work"
"$dir/fuzz/make_fuzz_seeds" "$work/seeds"
for target in body_record kernel_bytes database_file model_loading; do
  mkdir -p "$work/corpus/$target"
  echo "fuzz: $target for ${seconds} s"
  "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/$target-" "$work/corpus/$target" "$work/seeds/$target"
done
