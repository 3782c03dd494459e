// JSON documents kept in files: read with a bound on their size, and written whole or not at all
// (a new file linked into place when complete, the old one left on failure).
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace vekgeom {

// Reads the JSON document in `path`, refusing a file over `maxBytes`; false with a one-line `error`
// when it cannot be read or is no JSON.
bool ReadJsonFile(const std::string& path, std::size_t maxBytes, nlohmann::ordered_json& document, std::string& error);

// Writes `text` as the whole content of `path`; false with the system's reason in `error`.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error);

// Writes `document` to `path`, indented, text that is not UTF-8 shown as U+FFFD.
bool WriteJsonFile(const std::string& path, const nlohmann::ordered_json& document, std::string& error);

}  // namespace vekgeom
