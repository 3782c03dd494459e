/// \file
/// Export macros and the fixed-width integer of every interface.
#pragma once

#include <cstdint>

/// Symbols are hidden by default; these mark what a host may call.
#define VEK_EXPORT __attribute__((visibility("default")))

/// Abstract interfaces carry no code, but their type information must be the
/// same object in every library so that boost::any matches exact types.
#define VEK_INTERFACE VEK_EXPORT

/// The interfaces were written for a platform whose `long` is 32 bits: every
/// result code, key, count and record field of that width uses this alias.
using vek_long = std::int32_t;
