#!/usr/bin/env bash
# Installs the Debian packages the project needs (as root), only those missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libboost-dev libboost-iostreams-dev
  uuid-dev libtbb-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-data-exchange-dev
  libocct-ocaf-dev
  nlohmann-json3-dev libcli11-dev libassimp-dev zlib1g-dev
  libosmesa6-dev libgl-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev python3-jsonschema
  pybind11-dev python3-dev python3-numpy python3-pytest
  doxygen
  slurm-wlm slurmctld slurmd slurm-client munge
  clang libclang-rt-14-dev llvm
  clang-format clang-tidy
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]}; run as root to install them" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
