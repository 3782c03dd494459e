// What a Boolean of solids must give by volume alone (of sheets, by area), checked on its result:
// cheap to know and enough to catch the kernel's failures that matter (a union that lost a solid's
// region, a domain box from which a body was not subtracted, a solid turned inside out, a common
// part of two faces larger than either).
#pragma once

#include <vector>

#include "vek/object_model.h"

namespace VEK_System {

// The volumes of an operation's inputs (the target, then the tools) and what they allow of its result.
class VolumeBalance {
 public:
  // The inputs' volumes (areas), the target's first; `enclosed`: the tools lie well inside a box target and
  // apart from each other (ToolsWellInsideBox), so a subtraction takes away exactly their volume.
  VolumeBalance(vek_long operation, const std::vector<double>& inputVolumes, bool enclosed);

  // Whether result bodies of these volumes (areas) can be the operation's result; every body must
  // have a volume of its own, above nothing.
  bool Holds(const std::vector<double>& resultVolumes) const;

 private:
  vek_long operation_;
  std::vector<double> inputs_;
  bool enclosed_;
};

}  // namespace VEK_System
