// Whole numbers from Python for the library's 32-bit numbers: face numbers and record indices.
// Python's integers have no bounds; one beyond 32 bits names no face or record, and must never
// wrap round to one that exists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "vek/platform.h"

namespace vekpy {

// `value` (an int, or an integer of numpy's) as a 32-bit number; none when it lies beyond 32 bits.
// TypeError naming `what` ("number must be an int, not str") for a value that is no whole number.
std::optional<vek_long> Int32Of(const pybind11::handle& value, const std::string& what);

// Face numbers given as any sequence of whole numbers (a list, a record's int32 array): IndexError
// for one beyond 32 bits, as for any number that names no face; TypeError for anything else.
std::vector<vek_long> FaceNumbersOf(const pybind11::handle& numbers);

// The IndexError of a face number that names no face of the database.
[[noreturn]] void ThrowNoFace(const std::string& number);

}  // namespace vekpy
