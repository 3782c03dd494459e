#!/usr/bin/env bash
# The code against its one format (.clang-format) and the fault-finding checks of .clang-tidy, over
# the sources of the libraries and vekgeom. Needs a configured build folder (compile_commands.json):
# lint.sh [BUILD_DIR]. Fails on any format difference or tidy finding.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
sources="^$PWD/(bodies|database|enumeration|exports|files|frontend|object_model|system|tessellation|topology|tools|utils)/[^/]*\.cpp$"
run-clang-tidy -p "$dir" -quiet -j 2 "$sources" > "$dir/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error): " "$dir/clang-tidy.log" | sort -u
  echo "lint: clang-tidy findings (all of its output: $dir/clang-tidy.log)" >&2
  exit 1
}
echo "lint: format and clang-tidy clean"
