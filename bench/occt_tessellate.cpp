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
#include <vector>

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GeomLib.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt2d.hxx>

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

  // Every triangle's three nodes and normals, placed and oriented; summed so that nothing is skipped.
  long long faces = 0;
  long long triangles = 0;
  double sum = 0.0;
  std::vector<gp_Pnt> nodes;
  std::vector<gp_Dir> normals;
  for (TopExp_Explorer explorer(shape, TopAbs_FACE); explorer.More(); explorer.Next()) {
    const TopoDS_Face& face = TopoDS::Face(explorer.Current());
    ++faces;
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) continue;
    TopLoc_Location surfaceLocation;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, surfaceLocation);
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    nodes.resize(static_cast<std::size_t>(mesh->NbNodes()));
    normals.resize(nodes.size());
    for (int k = 1; k <= mesh->NbNodes(); ++k) {
      nodes[k - 1] = mesh->Node(k).Transformed(location.Transformation());
      gp_Dir normal(0, 0, 1);
      if (mesh->HasUVNodes()) GeomLib::NormEstim(surface, mesh->UVNode(k), Precision::Confusion(), normal);
      if (reversed) normal.Reverse();
      normals[k - 1] = normal.Transformed(surfaceLocation.Transformation());
    }
    for (int t = 1; t <= mesh->NbTriangles(); ++t) {
      int corners[3];
      mesh->Triangle(t).Get(corners[0], corners[1], corners[2]);
      if (reversed) std::swap(corners[1], corners[2]);
      for (const int corner : corners) {
        const gp_Pnt& p = nodes[corner - 1];
        const gp_Dir& n = normals[corner - 1];
        sum += p.X() + p.Y() + p.Z() + n.X() + n.Y() + n.Z();
      }
      ++triangles;
    }
  }
  std::printf("%s: %lld faces, %lld triangles at deflection %g (checksum %.6g)\n", path.c_str(), faces, triangles,
              deflection, sum);
  return 0;
}
