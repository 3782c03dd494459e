// The planar faces of a body and, where a face is one, its rectangle, found by the topology utilities.
#pragma once

#include <cstddef>
#include <vector>

#include "object_model/boost_names.h"
#include "vek/topol_utils.h"

namespace vekgeom {

struct PlanarFace {
  std::size_t index = 0;  // in the body's face order
  bool rectangle = false;
  double length = 0.0;  // the long side
  double width = 0.0;
  double direction[3] = {0.0, 0.0, 0.0};  // along the long side
};

std::vector<PlanarFace> FindPlanarFaces(IVEKTopolUtils& utils, const shared_ptr<IVEKTopolBody>& body);

}  // namespace vekgeom
