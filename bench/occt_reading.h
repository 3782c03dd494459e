// Reading a model file with OCCT alone, for the raw kernel's side of the benchmarks.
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

}  // namespace vek_bench
