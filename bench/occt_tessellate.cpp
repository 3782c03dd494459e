// The raw kernel's side of `vekgeom tessellate`, for timing the two as whole processes:
//
//   occt_tessellate MODEL DEFLECTION
//
// reads a STEP or BREP file with OCCT alone, meshes it with BRepMesh at DEFLECTION (the chord
// tolerance that `vekgeom tessellate` reports) and an angle of 0.5 rad, and reads every triangle's
// nodes and normals, as the library does. Compare, for instance:
//
//   /usr/bin/time -f "%e s %M KiB" build/tools/vekgeom tessellate MODEL
//   /usr/bin/time -f "%e s %M KiB" build/bench/occt_tessellate MODEL TOLERANCE
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <BRepMesh_IncrementalMesh.hxx>
#include <IMeshTools_Parameters.hxx>

#include "bench/occt_reading.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: occt_tessellate MODEL DEFLECTION\n");
    return 2;
  }
  const std::string path = argv[1];
  const double deflection = std::atof(argv[2]);
  if (!std::isfinite(deflection) || deflection <= 0.0) {
    std::fprintf(stderr, "occt_tessellate: the deflection must be a positive number\n");
    return 2;
  }
  const TopoDS_Shape shape = vek_bench::ReadWithOcct(path);
  if (shape.IsNull()) {
    std::fprintf(stderr, "occt_tessellate: cannot read %s\n", path.c_str());
    return 1;
  }

  IMeshTools_Parameters parameters;
  parameters.Deflection = deflection;
  parameters.DeflectionInterior = deflection;
  parameters.Angle = 0.5;
  parameters.InParallel = Standard_False;
  BRepMesh_IncrementalMesh mesher(shape, parameters);

  vek_bench::MeshTally tally;
  vek_bench::ReadMeshes(shape, tally);
  std::printf("%s: %lld faces, %lld triangles at deflection %g (checksum %.6g)\n", path.c_str(), tally.faces,
              tally.triangles, deflection, tally.sum);
  return 0;
}
