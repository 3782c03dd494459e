/*
 * Checks a JSON list of groups and turns it into GroupSpecs, stopping at the first fault.
 * ReadGroups runs a GroupsReader, whose Read walks the groups and calls Indices to resolve each
 * list of bodies to indices. A failed check returns through Fail, which stores the message, and
 * its false passes straight up to ReadGroups, which then hands out the error and no groups.
 */
#include "frontend/groups.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace vekgeom {

namespace {

using nlohmann::json;

// The kinds of group that records are built from, as --help describes them.
bool IsBuiltKind(long long kind) { return kind == 0 || kind == 1; }

// Keeps references to the place function and the names, so it must not outlive them. `error` means
// something only after Read gave false.
class GroupsReader {
 public:
  GroupsReader(const GroupPlace& place, const std::vector<std::string>& bodyNames)
      : place_(place), bodyNames_(bodyNames), bodyCount_(bodyNames.size()) {}

  bool Read(const json& document, std::vector<GroupSpec>& groups) {
    if (!document.is_array()) return Fail("", "expected a list of groups");
    if (document.empty()) return Fail("", "the list holds no group; a record is built from each group");
    // Spans all groups, to find a body claimed twice for one kind.
    std::map<std::pair<vek_long, std::size_t>, std::size_t> groupOfBody;  // (kind, body) -> group
    for (std::size_t g = 0; g < document.size(); ++g) {
      const std::string at = "/" + std::to_string(g);
      const json& item = document[g];
      if (!item.is_object()) return Fail(at, "a group must be an object with \"kind\" and \"bodies\"");
      GroupSpec group;
      // Unknown keys are refused before missing ones are looked for, so a misspelt "bodies" is
      // reported by the name it was given.
      for (const auto& field : item.items()) {
        const std::string& key = field.key();
        if (key != "kind" && key != "bodies" && key != "flagged" && key != "tertiary")
          return Fail(at + "/" + key, "unknown key \"" + key + "\" (expected kind, bodies, flagged, tertiary)");
      }
      if (!item.contains("kind")) return Fail(at, "group " + std::to_string(g) + " has no \"kind\"");
      if (!item.contains("bodies")) return Fail(at, "group " + std::to_string(g) + " has no \"bodies\"");
      const json& kind = item["kind"];
      // The value is read in the signedness it is stored in. A kind of 1.0 is a floating-point
      // number and fails, as do -1 and 2.
      const bool built =
          kind.is_number_integer() &&
          (kind.is_number_unsigned() ? kind.get<std::uint64_t>() <= 1 : IsBuiltKind(kind.get<std::int64_t>()));
      if (!built)
        return Fail(at + "/kind", "kind " + kind.dump() +
                                      " is none that records are built from: 0 (the union of the group's bodies) or "
                                      "1 (the model without them)");
      group.kind = static_cast<vek_long>(kind.get<long long>());
      // The lists are read in this order and the first fault ends the reading. "flagged" and
      // "tertiary" may be absent, since Indices accepts a missing key and leaves the list empty.
      if (!Indices(item, at, "bodies", group.bodies) || !Indices(item, at, "flagged", group.flagged) ||
          !Indices(item, at, "tertiary", group.tertiary))
        return false;
      // An empty list passes Indices, so it is caught here.
      if (group.bodies.empty()) return Fail(at + "/bodies", "group " + std::to_string(g) + " has no bodies");
      for (std::size_t i = 0; i < group.bodies.size(); ++i) {
        // emplace leaves an earlier entry alone, so the result points to the group that claimed
        // the body first. Body 3 in groups 0 and 2 of kind 1 is refused; with kinds 0 and 1 the
        // keys (0, 3) and (1, 3) differ and both stand.
        const auto first = groupOfBody.emplace(std::make_pair(group.kind, group.bodies[i]), g);
        if (!first.second && first.first->second != g)
          return Fail(at + "/bodies/" + std::to_string(i),
                      "body " + std::to_string(group.bodies[i]) + " is in groups " +
                          std::to_string(first.first->second) + " and " + std::to_string(g) + ", both of kind " +
                          std::to_string(group.kind) + "; a body belongs to one group of a kind");
      }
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
    if (!list.is_array()) return Fail(here, std::string("\"") + key + "\" must be a list of body indices or names");
    // New for each list: the same body may stand in both "bodies" and "flagged" of one group.
    std::set<std::size_t> given;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& value = list[i];
      const std::string valueAt = here + "/" + std::to_string(i);
      std::vector<std::size_t> bodies;
      if (value.is_string()) {
        // No early exit, as a name stands for all bodies that bear it: with the names "a", "",
        // "a", the value "a" gives 0 and 2. A body without a name can be given only by its index.
        for (std::size_t b = 0; b < bodyCount_; ++b)
          if (!bodyNames_[b].empty() && bodyNames_[b] == value.get<std::string>()) bodies.push_back(b);
        if (bodies.empty()) return Fail(valueAt, "no body is named \"" + value.get<std::string>() + "\"");
      } else {
        if (!value.is_number_integer()) return Fail(valueAt, "a body is a whole number (its index) or its name");
        // A parsed file holds its indices as unsigned numbers; a host's own value may hold them signed.
        const bool negative = !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
        // Valid indices run from 0 to `bodyCount_` - 1; in a model of three bodies both 3 and -1
        // are refused.
        if (negative || value.get<std::uint64_t>() >= bodyCount_)
          return Fail(valueAt, "body index " + value.dump() + " is out of range (the model has " +
                                   std::to_string(bodyCount_) + (bodyCount_ == 1 ? " body)" : " bodies)"));
        bodies.push_back(static_cast<std::size_t>(value.get<std::uint64_t>()));
      }
      // Twice in one list is a slip: a record would hold the body twice, or a name and an index meant two bodies.
      for (const std::size_t body : bodies) {
        // Works on resolved indices, so with the names "a", "", "a" the list ["a", 2] fails at its
        // second value.
        if (!given.insert(body).second)
          return Fail(valueAt,
                      "body " + std::to_string(body) + " is in \"" + key + "\" twice; a group names a body once");
        out.push_back(body);
      }
    }
    return true;
  }

  // Gives false in every case, so that a check can record its message and leave in one return
  // statement.
  bool Fail(const std::string& pointer, const std::string& what) {
    error = place_(pointer) + ": " + what;
    return false;
  }

  const GroupPlace& place_;
  const std::vector<std::string>& bodyNames_;
  std::size_t bodyCount_;
};

}  // namespace

bool ReadGroups(const nlohmann::json& document, const std::vector<std::string>& bodyNames, const GroupPlace& place,
                std::vector<GroupSpec>& groups, std::string& error) {
  // Read appends, so groups from an earlier call must go first.
  groups.clear();
  GroupsReader reader(place, bodyNames);
  if (!reader.Read(document, groups)) {
    error = reader.error;
    // Drops the groups accepted before the faulty one, so a caller never gets part of a list.
    groups.clear();
    return false;
  }
  return true;
}

}  // namespace vekgeom
