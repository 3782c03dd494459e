// The digest of what decides a model's result in a batch: this program's version, the command and
// its settings, and the content of its input files. A model whose digest is unchanged gives the same
// result again, so a rerun keeps that result.
#pragma once

#include <string>

#include "tools/batch_manifest.h"

namespace vekgeom {

// The digest as 40 hex digits (SHA-1); empty with the reason in `error` when an input cannot be
// read or is no file (a pipe, a device).
std::string InputDigest(const BatchEntry& entry, std::string& error);

}  // namespace vekgeom
