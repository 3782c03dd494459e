// One enumeration as the command line runs it: a database, the model's input, the callbacks shown
// as progress and collected messages, and the seconds of each phase.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "enumeration/enumeration.h"
#include "frontend/enumeration_input.h"
#include "object_model/boost_names.h"
#include "tools/progress.h"
#include "utils/box.h"
#include "vek/geometry_database.h"

namespace vekgeom {

class EnumerationRun {
 public:
  // Shows progress on stderr while enumerating when asked to.
  explicit EnumerationRun(bool showProgress = true);

  // Opens an existing database file to enumerate into. The triangles of the records an enumeration
  // rebuilds are appended to the file a database was opened from: with `onlyRead` the database opens
  // a copy of the file in the temporary folder instead, and the file itself is only read.
  bool Open(const std::string& path, bool onlyRead, std::string& error);
  // Hands the model, its groups and the domain to the database and enumerates.
  bool Enumerate(const ModelBodies& model, const std::vector<GroupSpec>& groups, const vek::Box& domain,
                 std::string& error);
  // Saves the database to `path` (the file a symbolic link there leads to), or says why it could not.
  bool Save(const std::string& path, std::string& error);
  std::size_t GeometryCount() const;
  // Ends a phase: its seconds are recorded under `name`.
  void Lap(const std::string& name);

  shared_ptr<IVEKGeometryDatabase> db;
  nlohmann::ordered_json timings = nlohmann::ordered_json::object();
  std::vector<std::string> messages;  // every text of the message callback, in UTF-8
  std::set<std::size_t> rebuilt;      // records whose face data the last enumeration built

 private:
  // The enumeration's events shown as progress and collected as messages and rebuilt records.
  class Events final : public vek::EnumerationEvents {
   public:
    explicit Events(EnumerationRun& run) : run_(run) {}
    void Progress(vek_long percent) override;
    void Message(const wchar_t* text) override;
    void RecordBuilt(vek_long index, vek_long groupCount) override;
    void FaceDataStarted(vek_long index) override;

   private:
    EnumerationRun& run_;
  };

  bool showProgress_;
  ProgressDisplay progress_;
  std::chrono::steady_clock::time_point lapStart_;
  bool facesStarted_ = false;
};

// The seconds of each phase with one-word keys ("build records" -> "buildRecords").
nlohmann::ordered_json SecondsToJson(const nlohmann::ordered_json& timings);

}  // namespace vekgeom
