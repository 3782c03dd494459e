/*
 * Walks a database's geometry records once and turns each into a row of counts, volumes and areas.
 * SummariseRecords adds the rows in cursor order, so a row's position is its record's index, which
 * the printed table and the list of suspects show. TotalOf folds the rows into one of the same
 * type. Areas are summed from stored triangles and volumes come from the kernel bodies; one that
 * cannot be read counts as 0 and does not end the walk.
 */
#include "tools/record_summary.h"

#include <cmath>
#include <iomanip>

#include "database/database_door.h"
#include "object_model/boost_names.h"
#include "vek/utils.h"

namespace vekgeom {

namespace {

// Adds up half the length of the cross product of two edges of each triangle. Corners (0,0,0),
// (2,0,0) and (0,3,0) give the cross product (0,0,6) and the area 3.
double StoredTriangleArea(IVEKGeometryDatabase& db, vek_long faceNumber) {
  vek_shared_array<float> positions, normals, firstAxes, secondAxes;
  vek_long count = 0;
  if (db.GetFaceTessellation(faceNumber, positions, normals, firstAxes, secondAxes, count) != VEK_OK) return 0.0;
  double area = 0.0;
  // Triangle t ends at float 9t + 8, so the loop stops at the last whole triangle even if `count`
  // promises more than the array holds.
  for (vek_long t = 0; t < count && 9 * static_cast<std::size_t>(t) + 8 < positions.size(); ++t) {
    const float* p = positions.data() + 9 * t;
    const double u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
    const double v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  }
  return area;
}

// A missing body, a missing kernel body and failed mass properties all give 0, so the sum over a
// record's bodies needs no checks of its own.
double Volume(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernelBody;
  boost::array<double, 4> properties = {{0, 0, 0, 0}};
  if (!body || body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody ||
      kernelBody->GetMassProperties(1.0, properties) != VEK_OK)
    return 0.0;
  return properties[3];
}

}  // namespace

std::vector<RecordSummary> SummariseRecords(IVEKGeometryDatabase& db) {
  std::vector<RecordSummary> records;
  const vek::DatabaseDoor door(db);
  vek_long count = 0;
  db.GetGeometryCount(count);
  for (vek_long i = 0; i < count; ++i) {
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    vek_shared_array<vek_long> faceNumbers, linked;
    RecordSummary record;
    vek_long triangles = 0, linkedTriangles = 0;
    // Each call steps to the next record, so there must be exactly one per turn for i to stay the
    // record's index.
    db.GetNextGeometry(bodies, faceNumbers, linked, triangles, linkedTriangles, record.kind, record.id,
                       record.maxDeviation);
    record.bodies = bodies.size();
    // The door is asked about a record only when it is open; otherwise the record is not marked.
    record.suspect = door.IsOpen() && door.IsSuspect(static_cast<std::size_t>(i));
    for (const shared_ptr<IVEKBody>& body : bodies) record.volume += Volume(body);
    record.faces = faceNumbers.size();
    record.overlapEntries = linked.size();
    record.triangles = triangles;
    record.overlapTriangles = linkedTriangles;
    for (vek_long number : faceNumbers) record.faceArea += StoredTriangleArea(db, number);
    for (vek_long number : linked) record.coveredArea += StoredTriangleArea(db, number);
    records.push_back(record);
  }
  return records;
}

// Kind, id, largest deviation and the suspect mark are not added up and keep their defaults in the
// total.
RecordSummary TotalOf(const std::vector<RecordSummary>& records) {
  RecordSummary total;
  for (const RecordSummary& r : records) {
    total.bodies += r.bodies;
    total.volume += r.volume;
    total.faces += r.faces;
    total.overlapEntries += r.overlapEntries;
    total.triangles += r.triangles;
    total.overlapTriangles += r.overlapTriangles;
    total.faceArea += r.faceArea;
    total.coveredArea += r.coveredArea;
  }
  return total;
}

std::string SuspectRecords(const std::vector<RecordSummary>& records) {
  std::string list;
  std::size_t count = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].suspect) continue;
    // The separator goes before every entry but the first, and the final count picks the singular
    // or the plural word.
    list += (count++ == 0 ? "" : ", ") + std::to_string(i);
  }
  return count == 0 ? std::string() : (count == 1 ? "record " : "records ") + list;
}

nlohmann::ordered_json RecordsToJson(const std::vector<RecordSummary>& records) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const RecordSummary& r : records) {
    nlohmann::ordered_json item;
    item["kind"] = r.kind;
    item["guid"] = VEKWideToUtf8(guid_utils::ToString(r.id));
    item["bodies"] = r.bodies;
    item["volume"] = r.volume;
    item["faces"] = r.faces;
    item["overlapEntries"] = r.overlapEntries;
    item["triangles"] = r.triangles;
    item["overlapTriangles"] = r.overlapTriangles;
    item["maxDeviation"] = r.maxDeviation;
    item["faceArea"] = r.faceArea;
    item["coveredArea"] = r.coveredArea;
    item["suspect"] = r.suspect;
    list.push_back(item);
  }
  return list;
}

void PrintRecords(std::ostream& out, const std::vector<RecordSummary>& records) {
  out << "  record  kind  bodies        volume  faces  triangles  overlaps  overlap triangles  max chord   face area  "
         "covered\n";
  // std::fixed would otherwise stay set and change how the next row prints its volume. Precision
  // is not part of the flags, so each row sets it again before its floating-point columns.
  const auto flags = out.flags();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const RecordSummary& r = records[i];
    // The linked pieces' area as a percentage of the faces' area: 5 of 20 gives 25.0. A record
    // without face area shows 0 instead of dividing by it.
    const double covered = r.faceArea > 0.0 ? 100.0 * r.coveredArea / r.faceArea : 0.0;
    out << "  " << std::setw(6) << i << std::setw(6) << r.kind << std::setw(8) << r.bodies << std::setw(14)
        << std::setprecision(6) << r.volume << std::setw(7) << r.faces << std::setw(11) << r.triangles << std::setw(10)
        << r.overlapEntries << std::setw(19) << r.overlapTriangles << std::setw(11) << std::setprecision(4)
        << r.maxDeviation << std::setw(12) << std::setprecision(6) << r.faceArea << std::setw(8) << std::fixed
        << std::setprecision(1) << covered << "%" << (r.suspect ? "  suspect" : "") << "\n";
    out.flags(flags);
  }
}

}  // namespace vekgeom
