/*
 * Loads a shape from a model file, splits it into one shape per body, and sums up the
 * triangulations stored on its faces. Nothing here creates a mesh, so a caller runs a mesher on
 * the shapes before ReadMeshes; a face without a triangulation adds to the face count only.
 * Tallies are added to and not reset, so one can gather several shapes.
 */
#include "bench/occt_reading.h"

#include <algorithm>
#include <cctype>

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomLib.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt2d.hxx>

namespace vek_bench {

namespace {

// Only the text is lower-cased, so the tail must be given in lower case: "Part.STEP" matches
// ".step". The size test keeps the unsigned subtraction from wrapping on short texts.
bool EndsWith(std::string text, const std::string& tail) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TopoDS_Shape ReadWithOcct(const std::string& path) {
  // The default messenger is shared by the whole process, so its printers stay removed after this
  // call.
  Message::DefaultMessenger()->ChangePrinters().Clear();
  if (EndsWith(path, ".brep") || EndsWith(path, ".brp")) {
    TopoDS_Shape shape;
    BRep_Builder builder;
    if (!BRepTools::Read(shape, path.c_str(), builder)) return TopoDS_Shape();
    return shape;
  }
  if (!EndsWith(path, ".step") && !EndsWith(path, ".stp")) return TopoDS_Shape();
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) return TopoDS_Shape();
  return reader.OneShape();
}

std::vector<TopoDS_Shape> BodyShapes(const TopoDS_Shape& shape) {
  std::vector<TopoDS_Shape> shapes;
  if (shape.IsNull()) return shapes;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) shapes.push_back(e.Current());
  // The third argument makes the explorer skip faces inside solids, which the first loop has
  // already covered.
  for (TopExp_Explorer e(shape, TopAbs_FACE, TopAbs_SOLID); e.More(); e.Next()) shapes.push_back(e.Current());
  return shapes;
}

void ReadMeshes(const TopoDS_Shape& shape, MeshTally& tally) {
  std::vector<gp_Pnt> nodes;
  std::vector<gp_Dir> normals;
  for (TopExp_Explorer explorer(shape, TopAbs_FACE); explorer.More(); explorer.Next()) {
    const TopoDS_Face& face = TopoDS::Face(explorer.Current());
    ++tally.faces;
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) continue;
    TopLoc_Location surfaceLocation;
    // This overload returns the surface without its location, so normals are estimated in the
    // surface's own space and turned by surfaceLocation afterwards.
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, surfaceLocation);
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    nodes.resize(static_cast<std::size_t>(mesh->NbNodes()));
    normals.resize(nodes.size());
    // OCCT numbers nodes and triangles from 1, the vectors from 0.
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
      // Swapping two corners flips the winding, to agree with the normals reversed above: 1, 2, 3
      // becomes 1, 3, 2.
      if (reversed) std::swap(corners[1], corners[2]);
      for (const int corner : corners) {
        const gp_Pnt& p = nodes[corner - 1];
        const gp_Dir& n = normals[corner - 1];
        tally.sum += p.X() + p.Y() + p.Z() + n.X() + n.Y() + n.Z();
      }
      ++tally.triangles;
    }
  }
}

}  // namespace vek_bench
