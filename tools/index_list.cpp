/*
 * Reads a typed list of numbers and checks it against a count, in two separate steps.
 * ParseIndexList knows no upper bound, so a caller runs IndicesBelow on its result before using
 * the numbers as indices.
 */
#include "tools/index_list.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tools/command_line.h"

namespace vekgeom {

bool ParseIndexList(const std::string& text, std::vector<std::size_t>& indices, std::string& error) {
  indices.clear();
  // Set before any test so that every early return carries it; success clears it at the end.
  error = "needs a list of numbers from 0 such as 0,2, not " + Quoted(text);
  // getline drops an empty item at the end: "0," is as wrong as ",0".
  if (text.empty() || text.back() == ',') return false;
  std::istringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    // Spaces go from inside an item too, so "1 2" reads as 12.
    item.erase(std::remove_if(item.begin(), item.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               item.end());
    // Nine digits at most keep the value within 999999999, so stoul cannot throw for range; the
    // digit test refuses the sign it would accept.
    const bool digits = !item.empty() && item.size() <= 9 &&
                        std::all_of(item.begin(), item.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!digits) return false;
    const std::size_t index = std::stoul(item);
    if (std::find(indices.begin(), indices.end(), index) == indices.end()) indices.push_back(index);
  }
  error.clear();
  return !indices.empty();
}

bool IndicesBelow(const std::vector<std::size_t>& indices, std::size_t count, const char* what, std::string& error) {
  for (std::size_t index : indices) {
    if (index >= count) {
      error = "there is no " + std::string(what) + " " + std::to_string(index) + " (there " +
              (count == 1 ? "is 1" : "are " + std::to_string(count)) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace vekgeom
