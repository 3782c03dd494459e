// Enumerating a model into geometry records against the raw kernel doing the work a user would
// otherwise do to get the regions and their mesh: OCCT's general fuse of all solids with the
// domain box, then meshing its result at the enumeration's chord tolerance. Also times a second
// enumeration on the unchanged input, which must reuse everything.
//
//   enumeration_bench [MODEL.step|MODEL.brep|""] [repetitions]
//
// Without a model, an assembly made in code is used: two plates, bolts through them, nuts and
// washers on the bolts. The default groups and domain are those of `vekgeom enumerate`: one
// kind-0 group of every solid, the model's box enlarged by a tenth of its diagonal on every side.
// Both sides read the same file; repetitions alternate the two sides and medians are compared.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include "bench/bench_timing.h"
#include "tessellation/box_helpers.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

using vek_bench::Median;
using vek_bench::Seconds;

namespace {

// Plates, bolts, nuts and washers: solids that overlap and touch as in a real assembly.
std::vector<shared_ptr<IVEKTopolBody>> MakeAssembly() {
  const double z[3] = {0, 0, 1};
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  const double lower[2][3] = {{0, 0, 0}, {200, 100, 10}};
  const double upper[2][3] = {{20, 10, 10}, {180, 90, 22}};
  bodies.push_back(VEK_System::MakeBox(lower[0], lower[1]));
  bodies.push_back(VEK_System::MakeBox(upper[0], upper[1]));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) {
      const double x = 40.0 + 40.0 * i;
      const double y = 30.0 + 40.0 * j;
      const double bolt[3] = {x, y, -6};
      const double head[3] = {x, y, -12};
      const double washer[3] = {x, y, 22};
      const double nut[3] = {x, y, 24};
      bodies.push_back(VEK_System::MakeCylinder(bolt, z, 4, 40));
      bodies.push_back(VEK_System::MakeCone(head, z, 9, 7, 6));
      bodies.push_back(VEK_System::MakeCylinder(washer, z, 9, 2));
      bodies.push_back(VEK_System::MakeCylinder(nut, z, 7.5, 7));
    }
  }
  return bodies;
}

TopoDS_Shape ReadShape(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".brep" || extension == ".brp") {
    TopoDS_Shape shape;
    BRep_Builder builder;
    BRepTools::Read(shape, path.c_str(), builder);
    return shape;
  }
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) return TopoDS_Shape();
  return reader.OneShape();
}

// The raw kernel: general fuse of every solid with the domain box, then its mesh.
void FuseAndMesh(const TopoDS_Shape& model, const double domain[6], double deflection) {
  TopTools_ListOfShape arguments;
  for (TopExp_Explorer solid(model, TopAbs_SOLID); solid.More(); solid.Next()) arguments.Append(solid.Current());
  arguments.Append(
      BRepPrimAPI_MakeBox(gp_Pnt(domain[0], domain[1], domain[2]), gp_Pnt(domain[3], domain[4], domain[5])).Shape());
  BRepAlgoAPI_BuilderAlgo fuse;
  fuse.SetArguments(arguments);
  fuse.Build();
  if (!fuse.IsDone()) {
    std::fprintf(stderr, "enumeration_bench: the general fuse failed:\n");
    fuse.DumpErrors(std::cerr);
    std::exit(1);
  }
  BRepMesh_IncrementalMesh mesh(fuse.Shape(), deflection, Standard_False, 0.5, Standard_False);
}

struct Enumeration {
  shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  double maxDeviation = 0.0;
  long long triangles = 0;
  vek_long records = 0;
};

// The library: the model's solids enumerated as one kind-0 group in the domain.
void Enumerate(Enumeration& run, const std::vector<shared_ptr<IVEKBody>>& bodies, const double domain[6]) {
  EnumerationInput input;
  input.primaryBodies.assign(bodies.begin(), bodies.end());
  GroupInput group;
  std::vector<GUID> ids;
  for (const auto& body : bodies) {
    shared_ptr<IVEKTopolBody> kernel;
    int kind = 0;
    body->GetTopolBody(kernel);
    kernel->GetBodyKind(kind);
    GUID id;
    body->GetGUID(id);
    if (kind == eVEKBodySolid) ids.push_back(id);
  }
  group.bodyIds.assign(ids.begin(), ids.end());
  input.groups.assign(&group, &group + 1);
  run.db->SetEnumerationInput(input, domain);
  if (run.db->DoEnumGeometries(nullptr, VEKProgressCallback(), VEKMessageCallback(), nullptr) != VEK_OK) {
    std::fprintf(stderr, "enumeration_bench: the enumeration failed\n");
    std::exit(1);
  }
}

void Summarise(Enumeration& run) {
  run.db->GetGeometryCount(run.records);
  for (vek_long i = 0; i < run.records; ++i) {
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    vek_shared_array<vek_long> faces, linked;
    vek_long triangles = 0, linkedTriangles = 0, kind = 0;
    GUID id;
    double deviation = 0.0;
    run.db->GetNextGeometry(bodies, faces, linked, triangles, linkedTriangles, kind, id, deviation);
    run.maxDeviation = std::max(run.maxDeviation, deviation);
    run.triangles += triangles + linkedTriangles;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : "";
  const std::string label = path.empty() ? "(an assembly made in code)" : path;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::string error;
  std::string made;
  if (path.empty()) {
    made = (std::filesystem::temp_directory_path() / ("enumeration_bench_" + std::to_string(::getpid()) + ".brep"))
               .string();
    if (VEK_System::SaveModel(made, MakeAssembly(), error) != VEK_OK) {
      std::fprintf(stderr, "enumeration_bench: %s\n", error.c_str());
      return 1;
    }
    path = made;
  }

  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  if (VEK_System::LoadModel(path, kernelBodies, error) != VEK_OK) {
    std::fprintf(stderr, "enumeration_bench: %s\n", error.c_str());
    return 1;
  }
  double domain[6];
  vek::UnionBox(kernelBodies, domain);
  const double margin = 0.1 * vek::BoxDiagonal(domain);
  for (int k = 0; k < 3; ++k) {
    domain[k] -= margin;
    domain[k + 3] += margin;
  }

  std::vector<double> library, again, raw;
  Enumeration last;
  for (int r = 0; r < repetitions; ++r) {
    // Fresh bodies every time, so that nothing the kernel cached for one run helps the next.
    std::vector<shared_ptr<IVEKTopolBody>> fresh;
    VEK_System::LoadModel(path, fresh, error);
    std::vector<shared_ptr<IVEKBody>> bodies;
    for (const auto& kernel : fresh) bodies.push_back(VEK_Geometry::Instance(kernel, guid_utils::CreateUUID()));
    Enumeration run;
    library.push_back(Seconds([&] { Enumerate(run, bodies, domain); }));
    again.push_back(Seconds([&] { Enumerate(run, bodies, domain); }));
    Summarise(run);
    const double deflection = run.maxDeviation;
    const TopoDS_Shape copy = ReadShape(path);
    raw.push_back(Seconds([&] { FuseAndMesh(copy, domain, deflection); }));
    last = run;
  }

  if (!made.empty()) std::filesystem::remove(made);

  const double libraryTime = Median(library);
  const double againTime = Median(again);
  const double rawTime = Median(raw);
  std::printf("model %s: %zu bodies, %ld records, %lld triangles, chord tolerance %.4g, %d repetitions\n",
              label.c_str(), kernelBodies.size(), static_cast<long>(last.records), last.triangles, last.maxDeviation,
              repetitions);
  std::printf("enumeration                   %8.3f s\n", libraryTime);
  std::printf("OCCT general fuse + mesh      %8.3f s\n", rawTime);
  std::printf("ratio                         %8.2f  (limit 2)\n", libraryTime / rawTime);
  std::printf("second enumeration, unchanged %8.5f s = %.3f %% of the first  (limit 1 %%)\n", againTime,
              100.0 * againTime / libraryTime);
  return 0;
}
