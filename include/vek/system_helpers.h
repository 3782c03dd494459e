// Host helpers of the system module: kernel bodies from primitives and model files.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "vek/kernel.h"

namespace VEK_System {

// An axis-aligned box between two corners; null when a side has no length.
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeBox(const double min[3], const double max[3]);
// A cylinder standing on `base` along `axis`; null for a zero radius or height.
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeCylinder(const double base[3], const double axis[3], double radius,
                                                      double height);
// A cone (or frustum) standing on `base` along `axis`, radius r1 at the base and r2 at the top.
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeCone(const double base[3], const double axis[3], double r1, double r2,
                                                  double height);
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeSphere(const double centre[3], double radius);
// A free-form sheet: one B-spline face through a grid of points, given as rows of equal length (at
// least two rows of two points). Null when a point is not finite or no surface passes through them.
VEK_SYSTEM_API shared_ptr<IVEKTopolBody> MakeSplineSheet(const std::vector<std::vector<std::array<double, 3>>>& rows);

// Reads a STEP (.step, .stp) or BREP (.brep, .brp) file, chosen by its extension: one kernel body
// per solid, and one sheet body per shell that bounds no solid. Returns 0; 3 with a one-line `error`
// when the file is missing, unreadable or holds no shape.
VEK_SYSTEM_API vek_long LoadModel(const std::string& utf8Path, std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                                  std::string& error);
// Writes the bodies to a STEP (.step, .stp) or BREP (.brep, .brp) file, chosen by its extension:
// one body as it is, several as a compound. Returns 0; 3 with a one-line `error` for another
// extension, no bodies or a file that cannot be written (no partial file is left), 11 for a body
// that is not the kernel's.
VEK_SYSTEM_API vek_long SaveModel(const std::string& utf8Path, const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                                  std::string& error);

}  // namespace VEK_System
