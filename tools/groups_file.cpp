#include "tools/groups_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

namespace vekgeom {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxFileBytes = 64u << 20;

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
  std::string errorText;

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
    errorText = ex.what();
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

// What the parser says after "line L, column C: ", or all of it.
std::string ParserReason(const std::string& what) {
  const std::size_t column = what.find("column ");
  const std::size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

class GroupsReader {
 public:
  GroupsReader(const GroupPlace& place, std::size_t bodyCount) : place_(place), bodyCount_(bodyCount) {}

  bool Read(const json& document, std::vector<GroupSpec>& groups) {
    if (!document.is_array()) return Fail("", "expected a list of groups");
    for (std::size_t g = 0; g < document.size(); ++g) {
      const std::string at = "/" + std::to_string(g);
      const json& item = document[g];
      if (!item.is_object()) return Fail(at, "a group must be an object with \"kind\" and \"bodies\"");
      GroupSpec group;
      for (const auto& field : item.items()) {
        const std::string key = field.key();
        if (key != "kind" && key != "bodies" && key != "flagged" && key != "tertiary")
          return Fail(at + "/" + key, "unknown key \"" + key + "\" (expected kind, bodies, flagged, tertiary)");
      }
      if (!item.contains("kind")) return Fail(at, "group " + std::to_string(g) + " has no \"kind\"");
      if (!item.contains("bodies")) return Fail(at, "group " + std::to_string(g) + " has no \"bodies\"");
      const json& kind = item["kind"];
      if (!kind.is_number_integer() || kind.get<long long>() < std::numeric_limits<vek_long>::min() ||
          kind.get<long long>() > std::numeric_limits<vek_long>::max())
        return Fail(at + "/kind", "\"kind\" must be a 32-bit integer");
      group.kind = static_cast<vek_long>(kind.get<long long>());
      if (!Indices(item, at, "bodies", group.bodies) || !Indices(item, at, "flagged", group.flagged) ||
          !Indices(item, at, "tertiary", group.tertiary))
        return false;
      groups.push_back(group);
    }
    return true;
  }

  std::string error;

 private:
  bool Indices(const json& item, const std::string& at, const char* key, std::vector<std::size_t>& out) {
    if (!item.contains(key)) return true;
    const std::string here = at + "/" + key;
    const json& list = item[key];
    if (!list.is_array()) return Fail(here, std::string("\"") + key + "\" must be a list of body indices");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& value = list[i];
      const std::string valueAt = here + "/" + std::to_string(i);
      if (!value.is_number_integer()) return Fail(valueAt, "a body index must be a whole number");
      const long long index = value.get<long long>();
      if (index < 0 || static_cast<unsigned long long>(index) >= bodyCount_)
        return Fail(valueAt, "body index " + std::to_string(index) + " is out of range (the model has " +
                                 std::to_string(bodyCount_) + (bodyCount_ == 1 ? " body)" : " bodies)"));
      out.push_back(static_cast<std::size_t>(index));
    }
    return true;
  }

  bool Fail(const std::string& pointer, const std::string& what) {
    error = place_(pointer) + ": " + what;
    return false;
  }

  const GroupPlace& place_;
  std::size_t bodyCount_;
};

}  // namespace

bool ReadGroupsFile(const std::string& path, std::size_t bodyCount, std::vector<GroupSpec>& groups,
                    std::string& error) {
  groups.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the groups file";
    return false;
  }
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
      error = path + ": the groups file is larger than 64 MiB";
      return false;
    }
  }

  std::size_t offset = 0;
  LineRecorder recorder(text, offset);
  const char* begin = text.data();
  const bool parsed = json::sax_parse(CountingIterator(begin, begin, &offset),
                                      CountingIterator(begin + text.size(), begin, &offset), &recorder);
  if (!parsed) {
    error = path + ":" + std::to_string(recorder.Line(recorder.errorOffset)) + ": " + ParserReason(recorder.errorText);
    return false;
  }
  const GroupPlace place = [&](const std::string& pointer) {
    const auto line = recorder.lines.find(pointer);
    return path + ":" + std::to_string(line == recorder.lines.end() ? 1 : line->second);
  };
  return ReadGroups(json::parse(text), bodyCount, place, groups, error);
}

bool ReadGroups(const nlohmann::json& document, std::size_t bodyCount, const GroupPlace& place,
                std::vector<GroupSpec>& groups, std::string& error) {
  groups.clear();
  GroupsReader reader(place, bodyCount);
  if (!reader.Read(document, groups)) {
    error = reader.error;
    groups.clear();
    return false;
  }
  return true;
}

}  // namespace vekgeom
