#include "system/apart_union.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Precision.hxx>

namespace VEK_System {

bool SolidsLieApart(const std::vector<TopoDS_Shape>& shapes) {
  std::vector<Bnd_Box> boxes(shapes.size());
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    if (shapes[s].IsNull() || shapes[s].ShapeType() != TopAbs_SOLID) return false;
    // Widened by the shapes' tolerances, and by as much again.
    BRepBndLib::Add(shapes[s], boxes[s], Standard_False);
    if (boxes[s].IsVoid() || boxes[s].IsOpen()) return false;
    boxes[s].Enlarge(Precision::Confusion());
    for (std::size_t other = 0; other < s; ++other)
      if (!boxes[s].IsOut(boxes[other])) return false;
  }
  return true;
}

}  // namespace VEK_System
