// What each geometry record of a database holds, read through the database's interface.
#pragma once

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "vek/geometry_database.h"

namespace vekgeom {

struct RecordSummary {
  vek_long kind = 0;
  GUID id = guid_utils::null_guid();
  std::size_t bodies = 0;
  double volume = 0.0;  // of the record's bodies (areas for sheets)
  std::size_t faces = 0;
  std::size_t overlapEntries = 0;  // overlap pieces of input faces linked with the record's faces
  long long triangles = 0;
  long long overlapTriangles = 0;
  double maxDeviation = 0.0;
  double faceArea = 0.0;     // of the record faces' stored triangles
  double coveredArea = 0.0;  // of the linked overlap pieces' stored triangles
  bool suspect = false;      // the kernel doubted a Boolean that made the record's bodies
};

// Every record, walked with the database's iteration cursor, which must stand at the first record
// (as it does after an enumeration or an opened file).
std::vector<RecordSummary> SummariseRecords(IVEKGeometryDatabase& db);

// The records added up: faces, overlap entries, their triangles apart, and the areas.
RecordSummary TotalOf(const std::vector<RecordSummary>& records);

// The indices of the suspect records, as "record 3" or "records 1, 4"; empty when there is none.
std::string SuspectRecords(const std::vector<RecordSummary>& records);

nlohmann::ordered_json RecordsToJson(const std::vector<RecordSummary>& records);
void PrintRecords(std::ostream& out, const std::vector<RecordSummary>& records);

}  // namespace vekgeom
