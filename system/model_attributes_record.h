// The attributes of a model's bodies (names, colours, length unit, missing parts) as bytes, sent
// by a reading child behind the bodies' kernel bytes.
//
//   4 bytes  magic "VKMA"
//   4 bytes  format version, little-endian (2)
//   4 bytes  number n of bodies
//   n times  a string (its name), 1 byte (1: it has a colour), 3 doubles (red, green, blue)
//            then a string (the length unit), a double (metres per unit), a string (the
//            file's length unit)
//   4 bytes  number m of missing parts
//   m times  two strings (its name, what was lost)
// A string is its length in 4 bytes and that many bytes of UTF-8; every number is little-endian.
#pragma once

#include <cstddef>
#include <vector>

#include "vek/system_helpers.h"

namespace VEK_System {

void EncodeAttributes(const ModelAttributes& attributes, std::vector<char>& bytes);

// The attributes in `size` bytes, which must hold exactly `bodies` bodies' and nothing more;
// false for anything else. Colours are clamped to 0 to 1.
bool DecodeAttributes(const char* data, std::size_t size, std::size_t bodies, ModelAttributes& attributes);

}  // namespace VEK_System
