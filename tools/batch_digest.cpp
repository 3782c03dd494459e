/*
 * Feeds one SHA-1 state with the program version, the command, its settings and then each input
 * file, and prints the result as hex. The order and framing of the parts are part of the digest:
 * changing either gives every model a new digest, and earlier results no longer match.
 */
#include "tools/batch_digest.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include <boost/uuid/detail/sha1.hpp>

#include "tools/batch_commands.h"
#include "tools/command_line.h"
#include "tools/file_checks.h"
#include "vek/version.h"

namespace vekgeom {

namespace {

// Each part is preceded by its length, so that no two lists of parts give the same bytes.
void AddPart(boost::uuids::detail::sha1& sha1, const std::string& part) {
  // "ab", "c" gives 2:ab1:c, while "a", "bc" gives 1:a2:bc.
  const std::string length = std::to_string(part.size()) + ":";
  sha1.process_bytes(length.data(), length.size());
  sha1.process_bytes(part.data(), part.size());
}

bool AddFile(boost::uuids::detail::sha1& sha1, const std::string& path, std::string& error) {
  // A pipe or a device would keep this process reading, perhaps for ever: only files have a digest.
  struct stat status;
  // stat follows links, so a link to a regular file is accepted. A missing path passes on to the
  // checks below, which give the reason.
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    error = Quoted(path) + " is not a file";
    return false;
  }
  const std::string why = WhyNotReadable(path);
  std::ifstream in(path, std::ios::binary);
  if (!why.empty() || !in) {
    error = "cannot read " + Quoted(path) + ": " + (why.empty() ? "it cannot be opened" : why);
    return false;
  }
  std::vector<char> chunk(1 << 20);
  unsigned long long bytes = 0;
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read usually falls short and ends the loop, but its bytes still count.
    const std::streamsize got = in.gcount();
    sha1.process_bytes(chunk.data(), static_cast<std::size_t>(got));
    bytes += static_cast<unsigned long long>(got);
  }
  if (in.bad()) {
    error = "cannot read " + Quoted(path);
    return false;
  }
  // The size follows the content because it is known only after reading; 5 bytes add 1:5.
  AddPart(sha1, std::to_string(bytes));
  return true;
}

}  // namespace

std::string InputDigest(const BatchEntry& entry, std::string& error) {
  boost::uuids::detail::sha1 sha1;
  AddPart(sha1, "vekgeom " VEK_GEOMETRY_VERSION);
  AddPart(sha1, entry.command);
  AddPart(sha1, entry.groups.is_null() ? std::string() : entry.groups.dump());
  AddPart(sha1, std::string(entry.partial ? "partial" : "") + (entry.fine ? " fine" : ""));
  for (const std::string& input : CommandInputs(entry))
    if (!AddFile(sha1, input, error)) return std::string();
  boost::uuids::detail::sha1::digest_type words;
  sha1.get_digest(words);
  std::string hex;
  // Eight hex digits and the terminating null.
  char digits[9];
  for (const unsigned word : words) {
    std::snprintf(digits, sizeof digits, "%08x", word);
    hex += digits;
  }
  return hex;
}

}  // namespace vekgeom
