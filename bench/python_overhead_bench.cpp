// The C++ side of bench/python_overhead.py: the work of the Python module's benchmark done
// through the C++ interfaces in one process, each phase timed inside it, printed as JSON:
//   enumerate:  the model loaded with content GUIDs and enumerated (vekgeom enumerate's defaults)
//   read:       every record walked and the triangles of its faces and overlap pieces read (the
//               mean of several passes)
//   tessellate: every body tessellated face by face, as `vekgeom tessellate` does
//
//   python_overhead_bench MODEL.step
#include <array>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_timing.h"
#include "bodies/body_geometry.h"
#include "database/database_door.h"
#include "frontend/enumeration_input.h"
#include "frontend/model_bodies.h"
#include "object_model/boost_names.h"
#include "vek/exports.h"

using vek_bench::Seconds;

namespace {

// Reading is quick: it is timed over several passes, each as the Python side does it.
constexpr int kReadPasses = 200;

// Walks the records and reads the triangles of their faces and overlap pieces.
void ReadEveryFace(IVEKGeometryDatabase& db, long long& triangles) {
  vek::DatabaseDoor(db).RewindRecords();
  vek_long count = 0;
  db.GetGeometryCount(count);
  for (vek_long i = 0; i < count; ++i) {
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    vek_shared_array<vek_long> faces, linked;
    vek_long faceTriangles = 0, linkedTriangles = 0, kind = 0;
    GUID id;
    double deviation = 0.0;
    db.GetNextGeometry(bodies, faces, linked, faceTriangles, linkedTriangles, kind, id, deviation);
    for (const vek_shared_array<vek_long>* numbers : {&faces, &linked}) {
      for (vek_long number : *numbers) {
        vek_shared_array<float> positions, normals, firstAxes, secondAxes;
        vek_long n = 0;
        db.GetFaceTessellation(number, positions, normals, firstAxes, secondAxes, n);
        triangles += n;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: python_overhead_bench MODEL.step\n";
    return 2;
  }
  vekgeom::ModelBodies model;
  shared_ptr<IVEKGeometryDatabase> db;
  std::string error;
  bool failed = false;
  const double enumerate = Seconds([&] {
    if (!vekgeom::LoadModelBodies(argv[1], model, error)) {
      failed = true;
      return;
    }
    const std::array<double, 6> domain = vekgeom::DefaultDomain(model).MinMax();
    db = VEK_Geometry::Instance();
    db->SetEnumerationInput(vekgeom::MakeEnumerationInput(model.bodies, vekgeom::DefaultGroups(model)), domain.data());
    failed = db->DoEnumGeometries(nullptr, VEKProgressCallback(), VEKMessageCallback(), nullptr) != VEK_OK;
  });
  if (failed) {
    std::cerr << "python_overhead_bench: " << (error.empty() ? "the enumeration failed" : error) << "\n";
    return 1;
  }

  long long triangles = 0;
  const double read = Seconds([&] {
                        for (int pass = 0; pass < kReadPasses; ++pass) {
                          triangles = 0;
                          ReadEveryFace(*db, triangles);
                        }
                      }) /
                      kReadPasses;

  long long tessellated = 0;
  const double tessellate = Seconds([&] {
    const double size = vek::UnionBox(model.kernel).Diagonal();
    for (const shared_ptr<IVEKTopolBody>& body : model.kernel) {
      shared_ptr<IVEKBodyTesselator> tessellator;
      VEKTesselatorUtils::GetBodyTesselator(tessellator);
      tessellator->SetTolerance(size);
      tessellator->SetFineTessellation(false);
      tessellator->SetNormalOptions(true, false);
      tessellator->AddBody(body);
      CBodyTesselation collector;
      tessellator->TessellateToFaces(&collector);
      for (const FaceTriangles* face : collector.faces) tessellated += face->vertexCount / 3;
    }
  });

  const nlohmann::json out = {{"enumerate", enumerate},
                              {"read", read},
                              {"tessellate", tessellate},
                              {"triangles", triangles},
                              {"tessellated", tessellated}};
  std::cout << out.dump() << "\n";
  return 0;
}
