// Lists of record or body numbers as users type them: "0,2,5".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vekgeom {

// The numbers of a list such as "0,2,5" (spaces allowed), without repeats, in the order given.
// False with a one-line `error` for anything else: an empty list or item, a sign, a letter.
bool ParseIndexList(const std::string& text, std::vector<std::size_t>& indices, std::string& error);

// False with a one-line `error` ("there is no record 5 (there are 2)") when an index is not below `count`.
bool IndicesBelow(const std::vector<std::size_t>& indices, std::size_t count, const char* what, std::string& error);

}  // namespace vekgeom
