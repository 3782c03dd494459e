// The database file: opened whole (OpenDatabaseFile) and in part (ReadBodyGroupsFile), then
// read through the queries that follow its records: geometries, faces, triangles, bodies.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "object_model/boost_names.h"
#include "vek/exports.h"
#include "vek/utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool limited = (vek_fuzz::UseSmallReadingLimits(), true);
  (void)limited;
  const vek_fuzz::InputFile file(data, size, ".vekdb");
  const std::wstring path = VEKUtf8ToWide(file.Path());

  const shared_ptr<IVEKGeometryDatabase> groupsOnly = VEK_Geometry::Instance();
  vek_shared_array<vek_shared_array<GUID>> groups;
  groupsOnly->ReadBodyGroupsFile(path.c_str(), groups);

  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  bool done = false;
  db->OpenDatabaseFile(path.c_str(), done);
  vek_long count = 0;
  db->GetGeometryCount(count);
  int bodiesLoaded = 0;
  for (vek_long g = 0; g < count && g < 64; ++g) {
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    vek_shared_array<vek_long> faceNumbers, linked;
    vek_long triangles = 0, linkedTriangles = 0, kind = 0;
    GUID id;
    double deviation = 0;
    db->GetNextGeometry(bodies, faceNumbers, linked, triangles, linkedTriangles, kind, id, deviation);
    for (std::size_t i = 0; i < faceNumbers.size() && i < 256; ++i) {
      vek_shared_array<float> positions, normals, firstAxes, secondAxes;
      vek_long n = 0;
      db->GetFaceTessellation(faceNumbers[i], positions, normals, firstAxes, secondAxes, n);
      vek_long key = 0;
      db->GetFaceKeyOfNumber(faceNumbers[i], key);
      vek_shared_array<vek_long> numbers;
      db->GetLinkedFaceNumbers(faceNumbers[i], numbers);
    }
    // Loading a body reads its kernel bytes: a few per input keep the runs quick.
    for (std::size_t i = 0; i < bodies.size() && bodiesLoaded < 4; ++i, ++bodiesLoaded) {
      shared_ptr<IVEKTopolBody> kernel;
      if (bodies[i]) bodies[i]->GetTopolBody(kernel);
    }
  }
  return 0;
}
