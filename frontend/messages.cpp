/*
 * Builds the short texts used in messages and widens file names for the library, keeping no state
 * between calls.
 */
#include "frontend/messages.h"

#include "object_model/result_text.h"
#include "vek/kernel.h"
#include "vek/utils.h"

namespace vekgeom {

std::string ResultError(const std::string& what, long code, const char* meaning) {
  return what + ": " + (meaning != nullptr ? meaning : vek::ResultText(code)) + " (result " + std::to_string(code) +
         ")";
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::wstring WidePath(const std::string& path) { return VEKUtf8ToWide(path); }

// Returns string literals, which the caller must not free; a kind without a case here reads
// "other".
const char* KindName(int kind) {
  switch (kind) {
    case eVEKBodySolid:
      return "solid";
    case eVEKBodySheet:
      return "sheet";
    case eVEKBodyWire:
      return "wire";
    default:
      return "other";
  }
}

}  // namespace vekgeom
