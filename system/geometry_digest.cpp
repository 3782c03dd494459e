// The digest of a body's geometry: what its shape is, not how the kernel happens to hold it. A
// solid read from a file as an instance of a part carries its place as a chain of locations, the
// same solid read back from the kernel's bytes as one location: their bytes differ, their geometry
// does not. Every point is taken in the model's coordinates and rounded to a step far finer than any
// model's and far coarser than the last bits that a stored text or a product of locations changes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <boost/uuid/detail/sha1.hpp>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "system/occt_body.h"
#include "system/occt_util.h"
#include "vek/system_helpers.h"

namespace VEK_System {

namespace {

class Digest {
 public:
  // `quantum`: the step to which coordinates are rounded.
  explicit Digest(double quantum) : quantum_(quantum) {}

  void Add(std::int64_t value) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
      bytes[i] = static_cast<unsigned char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFFu);
    sha1_.process_bytes(bytes, sizeof(bytes));
  }
  // A coordinate rounded to the quantum: what a stored text or a product of locations adds in the
  // last bits does not count.
  void Add(double value) {
    const double steps = std::isfinite(value) ? std::round(value / quantum_) : 0.0;
    Add(static_cast<std::int64_t>(std::fabs(steps) < 9e18 ? steps : 0.0));
  }
  void Add(const gp_Pnt& point) {
    Add(point.X());
    Add(point.Y());
    Add(point.Z());
  }
  void Finish(std::array<unsigned char, 20>& digest) {
    unsigned int words[5];
    sha1_.get_digest(words);
    for (std::size_t w = 0; w < 5; ++w)
      for (std::size_t b = 0; b < 4; ++b) digest[4 * w + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
  }

 private:
  double quantum_;
  boost::uuids::detail::sha1 sha1_;
};

// A power of two at least as large as every coordinate of the shape's vertices (exact in the
// kernel's bytes and in a stored text), times 2^-36: far above the noise of stored numbers near
// zero, far below any change of a model.
double QuantumOf(const TopTools_IndexedMapOfShape& vertices) {
  double largest = 1e-3;
  for (int v = 1; v <= vertices.Extent(); ++v) {
    const gp_Pnt point = BRep_Tool::Pnt(TopoDS::Vertex(vertices(v)));
    for (const double c : {point.X(), point.Y(), point.Z()})
      if (std::isfinite(c)) largest = std::max(largest, std::fabs(c));
  }
  int exponent = 0;
  std::frexp(largest, &exponent);
  return std::ldexp(1.0, exponent - 36);
}

void AddShape(const TopoDS_Shape& shape, std::array<unsigned char, 20>& sum) {
  TopTools_IndexedMapOfShape vertices, edges, faces, shells, solids;
  TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  TopExp::MapShapes(shape, TopAbs_SHELL, shells);
  TopExp::MapShapes(shape, TopAbs_SOLID, solids);
  Digest digest(QuantumOf(vertices));
  for (const int count : {vertices.Extent(), edges.Extent(), faces.Extent(), shells.Extent(), solids.Extent()})
    digest.Add(static_cast<std::int64_t>(count));
  for (int v = 1; v <= vertices.Extent(); ++v) digest.Add(BRep_Tool::Pnt(TopoDS::Vertex(vertices(v))));
  for (int e = 1; e <= edges.Extent(); ++e) {
    const TopoDS_Edge& edge = TopoDS::Edge(edges(e));
    if (BRep_Tool::Degenerated(edge)) {
      digest.Add(std::int64_t{-1});
      continue;
    }
    const BRepAdaptor_Curve curve(edge);
    digest.Add(static_cast<std::int64_t>(curve.GetType()));
    digest.Add(curve.Value(0.5 * (curve.FirstParameter() + curve.LastParameter())));
  }
  for (int f = 1; f <= faces.Extent(); ++f) {
    const TopoDS_Face& face = TopoDS::Face(faces(f));
    const BRepAdaptor_Surface surface(face);
    digest.Add(static_cast<std::int64_t>(surface.GetType()));
    digest.Add(static_cast<std::int64_t>(face.Orientation()));
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    digest.Add(surface.Value(0.5 * (u0 + u1), 0.5 * (v0 + v1)));
  }
  digest.Finish(sum);
}

}  // namespace

vek_long DigestGeometry(const boost::shared_ptr<IVEKTopolBody>& body, std::array<unsigned char, 20>& digest) {
  const COcctBody* const occt = dynamic_cast<const COcctBody*>(body.get());
  if (occt == nullptr) return VEK_INVALID_ARGUMENT;
  return occt::Guarded([&] {
    AddShape(occt->Shape(), digest);
    return vek_long(VEK_OK);
  });
}

}  // namespace VEK_System
