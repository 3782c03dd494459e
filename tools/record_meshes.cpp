/*
 * Turns the triangles stored for a database's records into named, coloured meshes. OpenDatabase
 * hands over the database, and ReadRecordMeshes walks its records in cursor order, with AppendFace
 * copying one face at a time into the mesh being built. A failure ends the walk at once and leaves
 * the meshes and outlines gathered so far in the caller's vectors, so they are complete only when
 * the result is true.
 */
#include "tools/record_meshes.h"

#include <algorithm>

#include "object_model/boost_names.h"
#include "tools/command_line.h"
#include "tools/face_outlines.h"
#include "tools/file_checks.h"
#include "tools/part_colours.h"
#include "vek/exports.h"
#include "vek/utils.h"

namespace vekgeom {

namespace {

// Appends a face's stored triangles to the mesh, and its edges to `outlines` when it is given.
bool AppendFace(IVEKGeometryDatabase& db, vek_long faceNumber, NamedMesh& mesh, std::vector<float>* outlines,
                std::string& error) {
  vek_shared_array<float> positions, normals, firstAxes, secondAxes;
  vek_long count = 0;
  const vek_long result = db.GetFaceTessellation(faceNumber, positions, normals, firstAxes, secondAxes, count);
  // A triangle takes 9 floats, three corners of x, y and z, so 12 triangles need at least 108. A
  // shorter array would be read past its end below.
  if (result != VEK_OK || count < 0 || positions.size() < 9 * static_cast<std::size_t>(count)) {
    // An OK result with a bad count or a short array still needs an error code for the message.
    error = ResultError("cannot read the triangles of face number " + std::to_string(faceNumber),
                        result == VEK_OK ? VEK_INVALID_ARGUMENT : result);
    return false;
  }
  const std::size_t triangles = static_cast<std::size_t>(count);
  // Normals are passed on only when there are enough for every triangle.
  mesh.AppendTriangles(positions.data(), normals.size() >= 9 * triangles ? normals.data() : nullptr, triangles);
  if (outlines != nullptr) AppendFaceBoundary(positions.data(), triangles, *outlines);
  return true;
}

}  // namespace

bool OpenDatabase(const std::string& path, shared_ptr<IVEKGeometryDatabase>& db, std::string& error) {
  db = VEK_Geometry::Instance();
  bool done = false;
  const vek_long result = db->OpenDatabaseFile(WidePath(path).c_str(), done);
  if (result == VEK_OK && done) return true;
  // The call can return OK and still leave `done` false, which counts as a failure too.
  error = DatabaseReadError(path, result == VEK_OK ? VEK_NOT_AVAILABLE : result);
  return false;
}

bool ReadRecordMeshes(IVEKGeometryDatabase& db, const std::vector<std::size_t>& chosen, bool links,
                      ProgressDisplay* progress, std::vector<NamedMesh>& meshes, std::vector<float>* outlines,
                      std::string& error) {
  vek_long count = 0;
  db.GetGeometryCount(count);
  if (progress != nullptr) progress->Stage("reading records");
  for (vek_long r = 0; r < count; ++r) {
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    vek_shared_array<vek_long> faceNumbers, linked;
    vek_long triangles = 0, linkedTriangles = 0, kind = 0;
    GUID id = guid_utils::null_guid();
    double maxDeviation = 0.0;
    // This call moves the cursor on, so it is made for records that are not chosen as well.
    // Skipping it would pair the number r with another record's data.
    db.GetNextGeometry(bodies, faceNumbers, linked, triangles, linkedTriangles, kind, id, maxDeviation);
    if (progress != nullptr) progress->Update(100 * r / count);
    const std::size_t index = static_cast<std::size_t>(r);
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), index) == chosen.end()) continue;

    NamedMesh record;
    record.name = "record " + std::to_string(r) + " kind " + std::to_string(kind);
    record.colour = PartColour(index);
    for (vek_long number : faceNumbers)
      if (!AppendFace(db, number, record, outlines, error)) return false;
    meshes.push_back(std::move(record));
    if (links) {
      for (vek_long number : linked) {
        vek_long key = -1;
        db.GetFaceKeyOfNumber(number, key);
        NamedMesh piece;
        piece.name = "record " + std::to_string(r) + " overlap, face key " + std::to_string(key);
        piece.colour = LighterColour(PartColour(index));
        // Overlap pieces give no outlines, so `outlines` holds the edges of the records' own faces
        // only.
        if (!AppendFace(db, number, piece, nullptr, error)) return false;
        meshes.push_back(std::move(piece));
      }
    }
  }
  if (progress != nullptr) progress->Finish();
  return true;
}

}  // namespace vekgeom
