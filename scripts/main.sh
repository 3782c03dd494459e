#!/usr/bin/env bash
# The main job: install, build and run vekgeom on its embedded sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
build/tools/vekgeom --version
build/tools/vekgeom demo
