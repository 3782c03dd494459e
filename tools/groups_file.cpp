#include "tools/groups_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "tools/command_line.h"
#include "tools/file_checks.h"

namespace vekgeom {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxFileBytes = 64u << 20;
// A list of groups is three levels deep; this many is room enough, and stops a file that nests for
// ever while the parser and the recorder still take time and memory in proportion to the file.
constexpr std::size_t kMaxDepth = 64;

// What the parser says, without its exception's name ("[json.exception.parse_error.101] ") and
// position ("parse error at line L, column C: "), which the message gives as the file's line.
std::string ParserReason(std::string what) {
  if (what.rfind("[json.exception.", 0) == 0 && what.find("] ") != std::string::npos)
    what.erase(0, what.find("] ") + 2);
  const std::size_t column = what.find("column ");
  const std::size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

// A character iterator that tells how far the parser has read.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, const char* begin, std::size_t* offset) : at_(at), begin_(begin), offset_(offset) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    *offset_ = static_cast<std::size_t>(at_ - begin_);
    return *this;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char* begin_;
  std::size_t* offset_;
};

// Records the line of every value and key, by JSON pointer, while the text is parsed.
class LineRecorder : public nlohmann::json_sax<json> {
 public:
  LineRecorder(const std::string& text, const std::size_t& offset) : text_(text), offset_(offset) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') newlines_.push_back(i);
  }

  std::map<std::string, std::size_t> lines;
  std::size_t errorOffset = 0;
  std::string errorText;  // the parser's, or why the recorder stopped it

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool string(string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return Scalar(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool key(string_t& name) override {
    stack_.back().key = name;
    lines[Pointer()] = Line(offset_);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    errorOffset = position;
    errorText = ParserReason(ex.what());
    return false;
  }

  // The line of the character before `offset`, past any whitespace the parser read ahead.
  std::size_t Line(std::size_t offset) const {
    std::size_t end = std::min(offset, text_.size());
    while (end > 0 &&
           (text_[end - 1] == ' ' || text_[end - 1] == '\n' || text_[end - 1] == '\r' || text_[end - 1] == '\t'))
      --end;
    return 1 + static_cast<std::size_t>(std::lower_bound(newlines_.begin(), newlines_.end(), end) - newlines_.begin());
  }

 private:
  struct Frame {
    bool array = false;
    std::size_t index = 0;
    std::string key;
  };

  std::string Pointer() const {
    std::string pointer;
    for (const Frame& frame : stack_) pointer += "/" + (frame.array ? std::to_string(frame.index) : frame.key);
    return pointer;
  }
  bool Scalar() {
    lines[Pointer()] = Line(offset_);
    Advance();
    return true;
  }
  bool Open(bool array) {
    if (stack_.size() >= kMaxDepth) {
      errorOffset = offset_;
      errorText = "the groups are nested more than " + std::to_string(kMaxDepth) + " levels deep";
      return false;
    }
    lines[Pointer()] = Line(offset_);
    stack_.push_back(Frame{array, 0, std::string()});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    Advance();
    return true;
  }
  void Advance() {
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
  }

  const std::string& text_;
  const std::size_t& offset_;
  std::vector<std::size_t> newlines_;
  std::vector<Frame> stack_;
};

// Reads the file at `path` whole, up to one byte past kMaxFileBytes; why it cannot be read (a folder,
// a pipe, a device, the system's reason), or empty. Opening never waits for a pipe's writer.
std::string ReadWhole(const std::string& path, std::string& text) {
  std::string why = WhyNotReadable(path);
  if (!why.empty()) return why;
  const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat status;
  if (file < 0 || ::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    const std::string late = WhyNotReadable(path);
    if (file >= 0) ::close(file);
    return late.empty() ? "it is not a regular file" : late;
  }
  char buffer[65536];
  int failure = 0;
  while (text.size() <= kMaxFileBytes) {
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = errno;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(file);
  return failure != 0 ? SystemReason(failure) : std::string();
}

}  // namespace

GroupsFileStatus ReadGroupsFile(const std::string& path, std::size_t bodyCount, std::vector<GroupSpec>& groups,
                                std::string& error) {
  return ReadGroupsFile(path, std::vector<std::string>(bodyCount), groups, error);
}

GroupsFileStatus ReadGroupsFile(const std::string& path, const std::vector<std::string>& bodyNames,
                                std::vector<GroupSpec>& groups, std::string& error) {
  groups.clear();
  std::string text;
  const std::string why = ReadWhole(path, text);
  if (!why.empty()) {
    error = "cannot read the groups file " + Quoted(path) + ": " + why;
    return GroupsFileStatus::kCannotRead;
  }
  if (text.size() > kMaxFileBytes) {
    error = path + ": the groups file is larger than 64 MiB";
    return GroupsFileStatus::kInvalid;
  }

  std::size_t offset = 0;
  LineRecorder recorder(text, offset);
  const char* begin = text.data();
  const bool parsed = json::sax_parse(CountingIterator(begin, begin, &offset),
                                      CountingIterator(begin + text.size(), begin, &offset), &recorder);
  if (!parsed) {
    error = path + ":" + std::to_string(recorder.Line(recorder.errorOffset)) + ": " + recorder.errorText;
    return GroupsFileStatus::kInvalid;
  }
  const GroupPlace place = [&](const std::string& pointer) {
    const auto line = recorder.lines.find(pointer);
    return path + ":" + std::to_string(line == recorder.lines.end() ? 1 : line->second);
  };
  return ReadGroups(json::parse(text), bodyNames, place, groups, error) ? GroupsFileStatus::kRead
                                                                        : GroupsFileStatus::kInvalid;
}

}  // namespace vekgeom
