// vekgeom export as a user runs it: the written mesh files, read back with assimp, hold the
// database's stored triangles record by record.
#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "object_model/boost_names.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/exports.h"
#include "vek/utils.h"

namespace {

using namespace vek_test;

// A face's stored triangles: 9 floats a triangle.
std::vector<float> StoredTriangles(IVEKGeometryDatabase& db, vek_long faceNumber) {
  vek_shared_array<float> positions, normals, firstAxes, secondAxes;
  vek_long count = 0;
  EXPECT_EQ(db.GetFaceTessellation(faceNumber, positions, normals, firstAxes, secondAxes, count), VEK_OK);
  // The positions are one flat run of x, y, z for three corners a triangle: 12 triangles give 108
  // floats. They are copied, so the result does not depend on the arrays above.
  return std::vector<float>(positions.begin(), positions.begin() + 9 * count);
}

// One overlap piece with the key that its exported mesh is named after; -1 stands until the key
// has been looked up.
struct StoredPiece {
  vek_long key = -1;
  std::vector<float> triangles;
};

// What the exported files are compared with. Faces and links are kept apart because the links are
// expected in the output only when the export ran with --links.
struct StoredRecord {
  std::vector<float> triangles;    // of the record's faces, in face order
  std::vector<StoredPiece> links;  // the overlap pieces linked with them
};

// Reads the database through the library itself, so that the expected triangles do not come from
// the command under test.
std::vector<StoredRecord> ReadDatabase(const std::string& path) {
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  bool done = false;
  // The wide string is a temporary that lives until the end of this statement, long enough for the
  // call to use its pointer.
  EXPECT_EQ(db->OpenDatabaseFile(VEKUtf8ToWide(path).c_str(), done), VEK_OK);
  vek_long count = 0;
  db->GetGeometryCount(count);
  std::vector<StoredRecord> records;
  for (vek_long r = 0; r < count; ++r) {
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    vek_shared_array<vek_long> faceNumbers, linked;
    vek_long triangles = 0, linkedTriangles = 0, kind = 0;
    GUID id;
    double deviation = 0.0;
    // Takes no index: each call gives the next record, so calling it `count` times in a row fills
    // `records` in database order.
    db->GetNextGeometry(bodies, faceNumbers, linked, triangles, linkedTriangles, kind, id, deviation);
    StoredRecord record;
    // The faces are appended in the order given. The comparison later goes coordinate by
    // coordinate, so another order would count as a difference.
    for (vek_long number : faceNumbers) {
      const std::vector<float> face = StoredTriangles(*db, number);
      record.triangles.insert(record.triangles.end(), face.begin(), face.end());
    }
    for (vek_long number : linked) {
      StoredPiece piece;
      // Linked pieces are listed by face number, which is what the tessellation call takes; the
      // key for the mesh name has to be asked for separately.
      db->GetFaceKeyOfNumber(number, piece.key);
      piece.triangles = StoredTriangles(*db, number);
      record.links.push_back(piece);
    }
    records.push_back(record);
  }
  return records;
}

// Undoes the indexing of a mesh: a corner shared by several triangles is written out for each of
// them, which gives the same 9 floats a triangle as StoredTriangles.
std::vector<float> TrianglesOf(const aiMesh& mesh) {
  std::vector<float> triangles;
  for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
    EXPECT_EQ(mesh.mFaces[f].mNumIndices, 3u);
    for (unsigned int c = 0; c < mesh.mFaces[f].mNumIndices; ++c) {
      const aiVector3D& p = mesh.mVertices[mesh.mFaces[f].mIndices[c]];
      triangles.insert(triangles.end(), {p.x, p.y, p.z});
    }
  }
  return triangles;
}

// The triangles that a mesh file keeps, in its unit: those of some area (a height over the longest
// side of more than a millionth of it), each coordinate times `scale` (glTF's metres).
std::vector<float> Written(const std::vector<float>& stored, float scale) {
  std::vector<float> kept;
  for (std::size_t t = 0; t + 9 <= stored.size(); t += 9) {
    const float* p = &stored[t];
    // u and v run from the first corner to the other two, and w is the third side, needed only to
    // find the longest one.
    const float u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
    const float v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
    const float w[3] = {p[6] - p[3], p[7] - p[4], p[8] - p[5]};
    // The length of this cross product is twice the area, which is the longest side times the
    // height over it.
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // This is the square of the longest side, so dividing the length of n by it gives height over
    // side. For sides 3, 4 and 5 that is 12 / 25 = 0.48, the same as 2.4 / 5.
    const float longest = std::max({u[0] * u[0] + u[1] * u[1] + u[2] * u[2], v[0] * v[0] + v[1] * v[1] + v[2] * v[2],
                                    w[0] * w[0] + w[1] * w[1] + w[2] * w[2]});
    // Written as a negated comparison so that NaN is dropped too. Three equal corners give 0 > 0,
    // which is false, and are dropped as well.
    if (!(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) > 1e-6f * longest)) continue;
    // Scaled only after the test, so the choice of triangles does not depend on the unit. The
    // product is formed in float, since the glTF coordinates are compared with no tolerance.
    for (int c = 0; c < 9; ++c) kept.push_back(p[c] * scale);
  }
  return kept;
}

void ExpectSameTriangles(const std::vector<float>& read, const std::vector<float>& stored, float tolerance,
                         const std::string& what) {
  // The loop indexes both lists by the size of the first, so unequal sizes must stop here. An
  // ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(read.size(), stored.size()) << what;
  // Counted rather than checked one by one, so a wrong mesh gives one message instead of
  // thousands. A NaN coordinate counts as differing.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < read.size(); ++i)
    if (!(std::fabs(read[i] - stored[i]) <= tolerance)) ++differing;
  EXPECT_EQ(differing, 0u) << what;
}

// The result of remove is ignored, so callers may name files that a format does not write.
void RemoveAll(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) std::remove(path.c_str());
}

TEST(ExportCommandTest, EveryFormatReadsBackAsTheStoredTrianglesOfEveryRecord) {
  const std::string database = DemoDatabase();
  ASSERT_FALSE(database.empty());
  const std::vector<StoredRecord> stored = ReadDatabase(database);
  ASSERT_EQ(stored.size(), 2u);
  // Record after record, the order expected both from formats with a mesh for each record and from
  // those that merge them.
  std::vector<float> all;
  for (const StoredRecord& record : stored) all.insert(all.end(), record.triangles.begin(), record.triangles.end());

  struct Format {
    std::string extension;
    bool keepsRecords;   // one mesh per record, named after it
    float tolerance;     // assimp's readers of text formats round
    float scale;         // glTF is in metres, the database in millimetres
    const char* beside;  // the file written beside the mesh file
  };
  const Format formats[] = {{"glb", true, 0.0f, 0.001f, nullptr},
                            {"gltf", true, 0.0f, 0.001f, ".bin"},
                            {"obj", true, 1e-4f, 1.0f, ".mtl"},
                            {"ply", false, 1e-4f, 1.0f, nullptr},
                            {"stl", false, 0.0f, 1.0f, nullptr}};
  for (const Format& format : formats) {
    // Every format uses the same base name, so its files are removed at the end of each round.
    const std::string base = TempPath("export_all");
    const std::string out = base + "." + format.extension;
    const Outcome outcome = RunVekgeom("export " + database + " --json --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << out << ": " << outcome.err;
    const nlohmann::json summary = nlohmann::json::parse(outcome.out);
    // A scale of 1 will do for counting, as the scale does not affect which triangles are kept.
    EXPECT_EQ(summary["triangles"].get<std::size_t>(), Written(all, 1.0f).size() / 9) << out;
    // Every file written is named.
    std::vector<std::string> files = {out};
    if (format.beside != nullptr) files.push_back(base + format.beside);
    EXPECT_EQ(summary["files"].get<std::vector<std::string>>(), files) << out;

    // The importer owns the scene it returns, so it has to outlive all use of `scene`.
    Assimp::Importer importer;
    // Flags of 0 turn off assimp's post-processing, which could otherwise join or reorder what the
    // file holds.
    const aiScene* scene = importer.ReadFile(out, 0);
    ASSERT_NE(scene, nullptr) << out << ": " << importer.GetErrorString();
    std::vector<float> read;
    for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
      const std::vector<float> mesh = TrianglesOf(*scene->mMeshes[m]);
      read.insert(read.end(), mesh.begin(), mesh.end());
    }
    ExpectSameTriangles(read, Written(all, format.scale), format.tolerance, out);
    if (format.keepsRecords) {
      // The names, face counts and materials below are read from meshes 0 and 1, so there must be
      // exactly two.
      ASSERT_EQ(scene->mNumMeshes, 2u) << out;
      const char* names[2] = {"record 0 kind 0", "record 1 kind 1"};
      for (unsigned int m = 0; m < 2; ++m) {
        std::string name = names[m];
        // In OBJ the blanks become underscores: "record_0_kind_0".
        if (format.extension == "obj") std::replace(name.begin(), name.end(), ' ', '_');
        EXPECT_EQ(scene->mMeshes[m]->mName.C_Str(), name) << out;
        EXPECT_EQ(scene->mMeshes[m]->mNumFaces, Written(stored[m].triangles, 1.0f).size() / 9) << out;
      }
      // Each record has a colour of its own.
      aiColor4D colours[2];
      // A colour that is not found leaves its default in place, so two materials without one would
      // compare equal and fail the check below.
      for (unsigned int m = 0; m < 2; ++m)
        scene->mMaterials[scene->mMeshes[m]->mMaterialIndex]->Get(AI_MATKEY_COLOR_DIFFUSE, colours[m]);
      EXPECT_FALSE(colours[0] == colours[1]) << out;
    }
    RemoveAll({out, base + ".bin", base + ".mtl"});
  }
}

// The record's own mesh comes first and its overlap pieces follow in the order of the database's
// links, so link i is mesh i + 1.
TEST(ExportCommandTest, ChosenRecordsWithLinksGiveAMeshPerOverlapPieceNamedAfterItsFaceKey) {
  const std::string database = DemoDatabase();
  ASSERT_FALSE(database.empty());
  const std::vector<StoredRecord> stored = ReadDatabase(database);
  ASSERT_EQ(stored.size(), 2u);
  const StoredRecord& record = stored[1];
  // Without any link the loop below would check nothing.
  ASSERT_FALSE(record.links.empty());

  const std::string out = TempPath("export_links.glb");
  const Outcome outcome = RunVekgeom("export " + database + " --records 1 --links --out " + out);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(out, 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumMeshes, 1 + record.links.size());
  EXPECT_STREQ(scene->mMeshes[0]->mName.C_Str(), "record 1 kind 1");
  ExpectSameTriangles(TrianglesOf(*scene->mMeshes[0]), Written(record.triangles, 0.001f), 0.0f, "record 1");
  for (std::size_t i = 0; i < record.links.size(); ++i) {
    const aiMesh& mesh = *scene->mMeshes[i + 1];
    // The name carries the face key, not the face number: a key of 42 would give "record 1
    // overlap, face key 42".
    EXPECT_EQ(mesh.mName.C_Str(), "record 1 overlap, face key " + std::to_string(record.links[i].key));
    ExpectSameTriangles(TrianglesOf(mesh), Written(record.links[i].triangles, 0.001f), 0.0f, mesh.mName.C_Str());
  }
  std::remove(out.c_str());
}

// The first set fails on files: a missing database, a damaged one, and an output folder that does
// not exist. The second fails on the arguments and expects 2. The demo database has records 0 and
// 1, so 2 is the first index out of range.
TEST(ExportCommandTest, BadInputGivesOneLineAndWritesNothing) {
  const std::string database = DemoDatabase();
  ASSERT_FALSE(database.empty());
  const std::string out = TempPath("export_bad.glb");
  const std::string garbage = WriteFile("export_garbage.vekdb", "garbage");
  ExpectFailuresWriteNothing(
      "export",
      {"/nonexistent/x.vekdb --out " + out, garbage + " --out " + out, database + " --out /nonexistent/dir/x.glb"},
      out);
  // An output name without a mesh extension, or records that are not there, are wrong uses of the command line.
  ExpectFailuresWriteNothing(
      "export",
      {database + " --out " + TempPath("export_bad.3ds"), database + " --out " + out + " --records 2",
       database + " --out " + out + " --records 0,x", database + " --out " + out + " --records ''"},
      out, 2);
  std::remove(garbage.c_str());
}

}  // namespace
