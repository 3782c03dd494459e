#!/usr/bin/env bash
# The whole test suite: install, build and run every test through CTest.
# With --sanitize the build uses AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ "${1:-}" = "--sanitize" ]; then
  BUILD_TYPE=Debug scripts/build.sh build-asan -DVEK_SANITIZE=ON -DVEK_BUILD_BENCH=OFF
  dir=build-asan
else
  scripts/build.sh build
  dir=build
fi
ctest --test-dir "$dir" --output-on-failure -j2
