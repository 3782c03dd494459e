// The words both front ends put in front of a person: a failed library call, a quoted file name, a
// body's kind. vekgeom's error lines and the Python module's exceptions read alike because of it.
#pragma once

#include <string>

namespace vekgeom {

// "WHAT: MEANING (result N)" for a failed library call; MEANING defaults to the code's name.
std::string ResultError(const std::string& what, long code, const char* meaning = nullptr);
// A file name in quotes for messages, as the bytes it is.
std::string Quoted(const std::string& path);
// The wide path the library takes for a file name given as bytes; it turns back into the same bytes.
std::wstring WidePath(const std::string& path);
// "solid", "sheet", "wire" or "other" for a kernel body kind (eVEKBodySolid ...).
const char* KindName(int kind);

}  // namespace vekgeom
