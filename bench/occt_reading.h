// Reading a model file and its meshes with OCCT alone, for the raw kernel's side of the benchmarks.
#pragma once

#include <string>
#include <vector>

#include <TopoDS_Shape.hxx>

namespace vek_bench {

// The shape of a STEP (.step, .stp) or BREP (.brep, .brp) file, chosen by its extension; a null
// shape when the file cannot be read. OCCT's messages are kept off the standard output.
TopoDS_Shape ReadWithOcct(const std::string& path);

// The solids of a shape, then its faces that bound no solid, one shape each: what the library's
// model loader makes bodies of.
std::vector<TopoDS_Shape> BodyShapes(const TopoDS_Shape& shape);

// What reading a shape's meshes saw, summed so that no read can be optimised away.
struct MeshTally {
  long long faces = 0;
  long long triangles = 0;
  double sum = 0.0;
};

// Reads every triangle of the shape's faces as the library hands them out: its three nodes placed
// and turned with the face, and their normals taken from the surface, out of the material.
void ReadMeshes(const TopoDS_Shape& shape, MeshTally& tally);

}  // namespace vek_bench
