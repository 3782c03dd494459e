/*
 * Reads JSON files under a size limit and writes files through a replacement that takes effect on
 * commit. Reading checks the file's kind and size, loads it whole and then parses it. Failures
 * come back as false with a message, and WriteJsonFile is WriteWholeFile applied to the serialized
 * document.
 */
#include "tools/json_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "files/platform_files.h"
#include "files/replacement_file.h"

namespace vekgeom {

bool ReadJsonFile(const std::string& path, std::size_t maxBytes, nlohmann::ordered_json& document, std::string& error) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  // Tested before opening, since opening a pipe could block until something writes to it. stat
  // follows links, so a link to a regular file passes.
  if (!S_ISREG(status.st_mode)) {
    error = "cannot read '" + path + "': it is not a file";
    return false;
  }
  if (static_cast<std::size_t>(status.st_size) > maxBytes) {
    error = "cannot read '" + path + "': it holds more than " + std::to_string(maxBytes >> 20) + " MiB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // The bound holds even for a file that grows while it is read.
  char chunk[65536];
  // May overshoot maxBytes by up to one chunk, which is how the size test below notices a file
  // that is too long. The last, short read sets the fail bit, but gcount still gives its bytes.
  while (in && text.size() <= maxBytes) {
    in.read(chunk, sizeof chunk);
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    error = "cannot read '" + path + "'";
    return false;
  }
  if (text.size() > maxBytes) {
    error = "cannot read '" + path + "': it holds more than " + std::to_string(maxBytes >> 20) + " MiB";
    return false;
  }
  // With exceptions turned off, bad input yields a discarded value, tested next.
  document = nlohmann::ordered_json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    error = "'" + path + "' holds no JSON document, or a damaged one";
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error) {
  vek::platform::ReplacementFile file;
  int code = 0;
  bool written = file.Begin(vek::platform::FromUtf8(path), code);
  // write may take fewer bytes than offered, so done advances by what was taken; an interrupted
  // call is repeated. Empty text skips the loop and commits an empty file.
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t put = ::write(file.Descriptor(), text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) code = errno;
    written = put > 0;
    if (written) done += static_cast<std::size_t>(put);
  }
  if (written) written = file.Commit(code);
  // A write that took nothing leaves code at 0, reported as EIO.
  if (!written) error = "cannot write '" + path + "': " + std::strerror(code != 0 ? code : EIO);
  return written;
}

bool WriteJsonFile(const std::string& path, const nlohmann::ordered_json& document, std::string& error) {
  // The replace handler keeps dump from throwing on text that is not UTF-8.
  return WriteWholeFile(path, document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n",
                        error);
}

}  // namespace vekgeom
