#include "system/body_checks.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck.hxx>
#include <BRepCheck_Edge.hxx>
#include <BRepCheck_Face.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepCheck_Shell.hxx>
#include <BRepCheck_Solid.hxx>
#include <BRepCheck_Vertex.hxx>
#include <BRepCheck_Wire.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <NCollection_DataMap.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include "system/shape_box.h"

namespace VEK_System {

namespace {

// Planar faces off the axes that the side of a solid's material is looked for on, each at the
// cost of one box of the solid, before its volume is computed.
constexpr int kTiltedFacesTried = 4;

std::string Number(double value) {
  std::ostringstream text;
  text << std::setprecision(6) << value;
  return text.str();
}

std::string Failure(const Standard_Failure& failure) {
  return std::string("the kernel fails on it (") + failure.GetMessageString() + ")";
}

Bnd_Box BoxOf(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, /*useTriangulation=*/false);
  return box;
}

// What is wrong with a body's box; empty when nothing is.
std::string BoxDamage(const Bnd_Box& box) {
  if (box.IsVoid()) return "it has no geometry";
  if (box.IsOpenXmin() || box.IsOpenYmin() || box.IsOpenZmin() || box.IsOpenXmax() || box.IsOpenYmax() ||
      box.IsOpenZmax())
    return "its box is not finite";
  const vek::Box corners = occt::ToBox(box);
  if (!corners.IsFinite()) return "its box is not finite";
  for (const double value : corners.MinMax())
    if (std::fabs(value) > kAbsurdCoordinate)
      return "its box reaches " + Number(value) + ", beyond any model (" + Number(kAbsurdCoordinate) + ")";
  return std::string();
}

// The side of a solid's material from a planar face and the solid's extent along the face's
// outward normal, measured from the origin as the plane's offset is: the whole solid lies on one
// side of the plane of a face on its box, and the face must point to the other. +1 when it points
// out of the material, -1 when into it, 0 when the face is not on the box.
int SideOnPlane(double low, double high, double offset, double tolerance) {
  if (high - low <= 2.0 * tolerance) return 0;
  const bool onHigh = std::fabs(high - offset) <= tolerance;
  const bool onLow = std::fabs(low - offset) <= tolerance;
  if (onHigh == onLow) return 0;
  return onHigh ? 1 : -1;
}

// The side of a solid's material (+1 out of the faces, -1 into them, 0 untold), from its planar
// faces: first those square to an axis, against the solid's box at no cost, then a few others,
// each against a box of the solid turned to the face. The box around free-form faces may be
// larger than they are: a face it tells from is still sound, and where it is larger none tells.
int SideFromPlanes(const TopoDS_Shape& solid, const Bnd_Box& bounds) {
  if (bounds.IsVoid()) return 0;
  const vek::Box box = occt::ToBox(bounds);
  // The box is widened by the shapes' tolerances; a face within that of its side is on it.
  const double size = std::max({box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]});
  const double tolerance = 2.0 * BRep_Tool::MaxTolerance(solid, TopAbs_VERTEX) + 1e-9 * size;
  std::vector<gp_Ax3> tilted;
  for (TopExp_Explorer explorer(solid, TopAbs_FACE); explorer.More(); explorer.Next()) {
    const TopoDS_Face& face = TopoDS::Face(explorer.Current());
    const BRepAdaptor_Surface surface(face, /*restriction=*/false);
    if (surface.GetType() != GeomAbs_Plane) continue;
    const gp_Pln plane = surface.Plane();
    gp_Dir normal = plane.Position().XDirection().Crossed(plane.Position().YDirection());
    if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
    const double offset = normal.XYZ().Dot(plane.Location().XYZ());
    bool square = false;
    for (int axis = 0; axis < 3 && !square; ++axis) {
      const double along = normal.Coord(axis + 1);
      if (std::fabs(std::fabs(along) - 1.0) > 1e-12) continue;
      square = true;
      const int side = along > 0.0 ? SideOnPlane(box.min[axis], box.max[axis], offset, tolerance)
                                   : SideOnPlane(-box.max[axis], -box.min[axis], offset, tolerance);
      if (side != 0) return side;
    }
    if (!square && tilted.size() < static_cast<std::size_t>(kTiltedFacesTried))
      tilted.emplace_back(plane.Location(), normal);
  }
  for (const gp_Ax3& frame : tilted) {
    // In the face's frame its plane is z = 0 and its outward normal +z.
    gp_Trsf toFrame;
    toFrame.SetTransformation(frame);
    const Bnd_Box turned = BoxOf(solid.Moved(TopLoc_Location(toFrame)));
    if (turned.IsVoid()) continue;
    double low[3];
    double high[3];
    turned.Get(low[0], low[1], low[2], high[0], high[1], high[2]);
    const int side = SideOnPlane(low[2], high[2], 0.0, tolerance);
    if (side != 0) return side;
  }
  return 0;
}

double Volume(const TopoDS_Shape& solid) {
  GProp_GProps properties;
  BRepGProp::VolumeProperties(solid, properties);
  return properties.Mass();
}

// "BRepCheck_InvalidCurveOnSurface" -> "invalid curve on surface".
std::string StatusName(BRepCheck_Status status) {
  std::ostringstream printed;
  BRepCheck::Print(status, printed);
  std::string name = printed.str();
  const std::string prefix = "BRepCheck_";
  if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
  std::string words;
  for (const char c : name) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (std::isupper(static_cast<unsigned char>(c)) && !words.empty()) words += ' ';
    words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return words;
}

const char* ShapeName(TopAbs_ShapeEnum type) {
  switch (type) {
    case TopAbs_VERTEX:
      return "a vertex";
    case TopAbs_EDGE:
      return "an edge";
    case TopAbs_WIRE:
      return "a wire";
    case TopAbs_FACE:
      return "a face";
    case TopAbs_SHELL:
      return "a shell";
    case TopAbs_SOLID:
      return "a solid";
    default:
      return "a compound";
  }
}

bool FirstFault(const BRepCheck_ListOfStatus& statuses, BRepCheck_Status& fault) {
  for (BRepCheck_ListOfStatus::Iterator status(statuses); status.More(); status.Next()) {
    if (status.Value() != BRepCheck_NoError) {
      fault = status.Value();
      return true;
    }
  }
  return false;
}

using CheckResults = NCollection_DataMap<TopoDS_Shape, Handle(BRepCheck_Result), TopTools_ShapeMapHasher>;

// The kernel checker's result for a part of a shape, made (and its own checks run) on first use.
const Handle(BRepCheck_Result) & ResultOf(const TopoDS_Shape& part, CheckResults& results) {
  if (const Handle(BRepCheck_Result)* known = results.Seek(part)) return *known;
  Handle(BRepCheck_Result) result;
  switch (part.ShapeType()) {
    case TopAbs_VERTEX:
      result = new BRepCheck_Vertex(TopoDS::Vertex(part));
      break;
    case TopAbs_EDGE:
      result = new BRepCheck_Edge(TopoDS::Edge(part));
      break;
    case TopAbs_WIRE: {
      const Handle(BRepCheck_Wire) wire = new BRepCheck_Wire(TopoDS::Wire(part));
      wire->GeometricControls(false);  // no self-intersection in the face's parameters
      result = wire;
      break;
    }
    case TopAbs_FACE:
      result = new BRepCheck_Face(TopoDS::Face(part));
      break;
    case TopAbs_SHELL:
      result = new BRepCheck_Shell(TopoDS::Shell(part));
      break;
    case TopAbs_SOLID:
      result = new BRepCheck_Solid(TopoDS::Solid(part));
      break;
    default:
      break;
  }
  return *results.Bound(part, result);
}

// The kernel's checker (BRepCheck) on a shape, run as its analyzer runs it: every part on its own,
// vertices on their edges and faces, edges on their faces (the curves on the surfaces), wires on
// their faces (closed in space and on the surface, and oriented), shells in their solids (closed,
// faces oriented alike). It leaves out the analyzer's two costliest checks, which look for
// crossings in a face's parameters: a wire that crosses itself and wires that cross or lie wrongly
// in each other. They take three times the rest on free-form faces, several times the reading of
// a BREP file, and the STEP reader's own healing already mends such wires.
std::string CheckerDamage(const TopoDS_Shape& shape) {
  CheckResults results;
  TopTools_IndexedMapOfShape parts;
  TopExp::MapShapes(shape, parts);
  const auto inContext = [&results](const TopoDS_Shape& context, TopAbs_ShapeEnum type) {
    TopTools_IndexedMapOfShape members;
    TopExp::MapShapes(context, type, members);
    for (int i = 1; i <= members.Extent(); ++i) {
      const Handle(BRepCheck_Result)& member = ResultOf(members(i), results);
      if (!member.IsNull()) member->InContext(context);
    }
  };
  for (int i = 1; i <= parts.Extent(); ++i) {
    const TopoDS_Shape& part = parts(i);
    ResultOf(part, results);
    switch (part.ShapeType()) {
      case TopAbs_EDGE:
        inContext(part, TopAbs_VERTEX);
        break;
      case TopAbs_FACE:
        inContext(part, TopAbs_VERTEX);
        inContext(part, TopAbs_EDGE);
        inContext(part, TopAbs_WIRE);
        break;
      case TopAbs_SOLID:
        inContext(part, TopAbs_SHELL);
        break;
      default:
        break;
    }
  }
  for (int i = 1; i <= parts.Extent(); ++i) {
    const Handle(BRepCheck_Result)& result = ResultOf(parts(i), results);
    if (result.IsNull()) continue;
    BRepCheck_Status fault = BRepCheck_NoError;
    bool found = FirstFault(result->Status(), fault);
    for (result->InitContextIterator(); !found && result->MoreShapeInContext(); result->NextShapeInContext())
      found = FirstFault(result->StatusOnShape(), fault);
    if (found)
      return "the kernel's checker finds it invalid (" + StatusName(fault) + ", at " + ShapeName(parts(i).ShapeType()) +
             ")";
  }
  return std::string();
}

// What is wrong with a shape, whatever its place and orientation (empty when nothing), and for
// a solid the side of its material as it lies in that shape.
struct ShapeVerdict {
  std::string damage;
  int side = 1;
};

ShapeVerdict CheckShape(const TopoDS_Shape& shape, const Bnd_Box& box) {
  ShapeVerdict verdict;
  verdict.damage = CheckerDamage(shape);
  if (!verdict.damage.empty() || shape.ShapeType() != TopAbs_SOLID) return verdict;
  verdict.side = SideFromPlanes(shape, box);
  if (verdict.side == 0) verdict.side = Volume(shape) < 0.0 ? -1 : 1;
  return verdict;
}

std::size_t FaceCount(const TopoDS_Shape& shape) {
  std::size_t faces = 0;
  for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next()) ++faces;
  return faces;
}

// CheckShape of every shape, on up to `threads` threads, largest first.
std::vector<ShapeVerdict> CheckShapes(const std::vector<TopoDS_Shape>& shapes, const std::vector<Bnd_Box>& boxes,
                                      unsigned threads) {
  std::vector<ShapeVerdict> verdicts(shapes.size());
  std::vector<std::pair<std::size_t, std::size_t>> order;  // (faces, index)
  for (std::size_t i = 0; i < shapes.size(); ++i) order.emplace_back(FaceCount(shapes[i]), i);
  std::sort(order.rbegin(), order.rend());
  std::atomic<std::size_t> next(0);
  const auto work = [&] {
    for (std::size_t k = next++; k < order.size(); k = next++) {
      const std::size_t i = order[k].second;
      try {
        verdicts[i] = CheckShape(shapes[i], boxes[i]);
      } catch (const Standard_Failure& failure) {
        verdicts[i].damage = Failure(failure);
      }
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < std::min<std::size_t>(threads, shapes.size()); ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads: fewer do the work
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return verdicts;
}

}  // namespace

bool FindDamagedBody(const std::vector<TopoDS_Shape>& bodies, bool parallel, std::size_t& index, std::string& damage) {
  // Instances share their shape: it is checked once, unplaced and unturned.
  std::map<const TopoDS_TShape*, std::size_t> shapeOf;
  std::vector<TopoDS_Shape> shapes;
  for (const TopoDS_Shape& body : bodies) {
    if (!shapeOf.emplace(body.TShape().get(), shapes.size()).second) continue;
    TopoDS_Shape shape = body.Located(TopLoc_Location());
    shape.Orientation(TopAbs_FORWARD);
    shapes.push_back(shape);
  }

  // The boxes first: they are cheap, and a body far out of any model is damaged whatever else.
  std::vector<Bnd_Box> boxes;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const TopoDS_Shape& body = bodies[i];
    const std::size_t shape = shapeOf[body.TShape().get()];
    try {
      if (shape == boxes.size()) boxes.push_back(BoxOf(shapes[shape]));
      damage = BoxDamage(boxes[shape].Transformed(body.Location().Transformation()));
    } catch (const Standard_Failure& failure) {
      damage = Failure(failure);
    }
    if (!damage.empty()) {
      index = i;
      return true;
    }
  }

  const unsigned threads = parallel ? std::max(1u, std::thread::hardware_concurrency()) : 1u;
  const std::vector<ShapeVerdict> verdicts = CheckShapes(shapes, boxes, threads);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const TopoDS_Shape& body = bodies[i];
    const ShapeVerdict& verdict = verdicts[shapeOf[body.TShape().get()]];
    damage = verdict.damage;
    if (damage.empty() && body.ShapeType() == TopAbs_SOLID) {
      // A reversed body and a mirroring placement each turn the material to the other side.
      int side = verdict.side;
      if (body.Orientation() == TopAbs_REVERSED) side = -side;
      if (body.Location().Transformation().VectorialPart().Determinant() < 0.0) side = -side;
      if (side < 0) {
        try {
          damage = "its volume is negative (" + Number(Volume(body)) + ")";
        } catch (const Standard_Failure&) {
          damage = "its volume is negative";
        }
      }
    }
    if (!damage.empty()) {
      index = i;
      return true;
    }
  }
  return false;
}

}  // namespace VEK_System
