// Tessellating a model through the kernel interfaces against OCCT's own mesher
// on the same shapes at the same deflection, measured side by side in one run.
//
//   kernel_tessellation_bench [MODEL [REPETITIONS]]
//
// MODEL is any STEP or BREP file; without it the benchmark makes its default free-form model in
// code (see bench_models.h). The deflection is 0.025 % of the diagonal of the kernel bodies' boxes,
// computed once before the clocks start and given to both sides.
//
// Each repetition times both sides, interleaved so that machine noise hits
// both alike; the medians and their ratio are printed. Both sides mesh every
// distinct shape once per repetition: OCCT because instances of a part share
// their faces, the kernel through its cache of meshes of shared shapes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <IMeshTools_Parameters.hxx>
#include <TopExp_Explorer.hxx>

#include "bench/bench_models.h"
#include "bench/bench_timing.h"
#include "bench/occt_reading.h"
#include "object_model/boost_names.h"
#include "vek/system_helpers.h"

using vek_bench::Median;

namespace {

// What both sides read, summed so that no read can be optimised away.
struct Tally {
  long long triangles = 0;
  double sum = 0.0;
};

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The kernel side: a tessellator per body, every facet's three points and normals.
Tally TessellateThroughInterfaces(const std::vector<shared_ptr<IVEKTopolBody>>& bodies, double deflection) {
  Tally tally;
  for (const shared_ptr<IVEKTopolBody>& body : bodies) {
    shared_ptr<IVEKTopolTessellator> tessellator;
    bool ok = false;
    if (body->CreateTessellator(tessellator) != VEK_OK || !tessellator) continue;
    tessellator->SetComputeNormals(true);
    tessellator->SetSurfaceTolerance(deflection);
    tessellator->SetCurveTolerance(deflection);
    if (tessellator->Tessellate(ok) != VEK_OK || !ok) continue;
    int facets = 0;
    tessellator->GetFacetCount(facets);
    for (int f = 0; f < facets; ++f) {
      int count = 0;
      int vertices[3];
      if (tessellator->GetFacetVertices(f, count, vertices) != VEK_OK || count != 3) continue;
      for (const int vertex : vertices) {
        int point = 0;
        double xyz[3];
        double normal[3];
        tessellator->GetVertexPoint(vertex, point);
        tessellator->GetPointCoordinates(point, xyz);
        tessellator->GetPointNormal(point, normal);
        tally.sum += xyz[0] + xyz[1] + xyz[2] + normal[0] + normal[1] + normal[2];
      }
      ++tally.triangles;
    }
  }
  return tally;
}

// OCCT alone: BRepMesh_IncrementalMesh on the shapes, then their triangulations
// read directly, nodes placed and normals taken from the surfaces.
vek_bench::MeshTally MeshWithOcct(const std::vector<TopoDS_Shape>& shapes, double deflection) {
  vek_bench::MeshTally tally;
  IMeshTools_Parameters parameters;
  parameters.Deflection = deflection;
  parameters.DeflectionInterior = deflection;
  parameters.InParallel = Standard_False;
  for (const TopoDS_Shape& shape : shapes) {
    BRepMesh_IncrementalMesh mesher(shape, parameters);
    vek_bench::ReadMeshes(shape, tally);
  }
  return tally;
}

int Run(const std::string& path, int repetitions) {
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  std::string error;
  if (VEK_System::LoadModel(path, bodies, error) != VEK_OK) {
    std::fprintf(stderr, "kernel_tessellation_bench: %s\n", error.c_str());
    return 1;
  }
  const std::vector<TopoDS_Shape> shapes = vek_bench::BodyShapes(vek_bench::ReadWithOcct(path));
  std::size_t kernelFaces = 0;
  std::size_t occtFaces = 0;
  for (const shared_ptr<IVEKTopolBody>& body : bodies) {
    vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
    body->GetFaces(faces);
    kernelFaces += faces.size();
  }
  for (const TopoDS_Shape& shape : shapes)
    for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next()) ++occtFaces;
  if (kernelFaces != occtFaces || kernelFaces == 0) {
    std::fprintf(stderr, "kernel_tessellation_bench: %zu kernel faces but %zu OCCT faces\n", kernelFaces, occtFaces);
    return 1;
  }

  double box[6] = {0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    double b[6];
    if (bodies[i]->GetBox(b) != VEK_OK) continue;
    for (int k = 0; k < 3; ++k) {
      box[k] = i == 0 ? b[k] : std::min(box[k], b[k]);
      box[k + 3] = i == 0 ? b[k + 3] : std::max(box[k + 3], b[k + 3]);
    }
  }
  const double diagonal = std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                                    (box[5] - box[2]) * (box[5] - box[2]));
  const double deflection = diagonal * 0.025 / 100.0;

  std::printf("model %s: %zu bodies, diagonal %.6g, deflection %.6g (0.025 %%), %d repetitions\n", path.c_str(),
              bodies.size(), diagonal, deflection, repetitions);

  Tally kernel;
  vek_bench::MeshTally occt;
  std::vector<double> kernelTimes;
  std::vector<double> occtTimes;
  // One untimed round of each side first: loads libraries and warms the allocator.
  // Both sides start every round from shapes that were never meshed: OCCT's
  // shapes lose their meshes, the kernel side gets freshly loaded bodies.
  for (int r = -1; r < repetitions; ++r) {
    for (const TopoDS_Shape& shape : shapes) BRepTools::Clean(shape);
    if (r >= 0 && VEK_System::LoadModel(path, bodies, error) != VEK_OK) {
      std::fprintf(stderr, "kernel_tessellation_bench: %s\n", error.c_str());
      return 1;
    }
    const double occtMs = Milliseconds([&] { occt = MeshWithOcct(shapes, deflection); });
    const double kernelMs = Milliseconds([&] { kernel = TessellateThroughInterfaces(bodies, deflection); });
    if (r < 0) continue;
    occtTimes.push_back(occtMs);
    kernelTimes.push_back(kernelMs);
  }

  const double occtMedian = Median(occtTimes);
  const double kernelMedian = Median(kernelTimes);
  std::printf("%-44s %10s %12s\n", "", "median ms", "triangles");
  std::printf("%-44s %10.1f %12lld\n", "OCCT mesher + reading triangulations", occtMedian, occt.triangles);
  std::printf("%-44s %10.1f %12lld\n", "kernel interfaces (tessellator per body)", kernelMedian, kernel.triangles);
  std::printf("ratio kernel / OCCT: %.3f (limit 1.1)\n", kernelMedian / occtMedian);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vek_bench::ReadModelsInProcess();
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  return vek_bench::RunOnModel(argc, argv, "kernel_tessellation_bench",
                               [&](const std::string& path) { return Run(path, repetitions); });
}
