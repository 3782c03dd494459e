// COcctSurface: the surface under a face, with the face's orientation, so
// that normals point out of the material.
#pragma once

#include <GeomAdaptor_Surface.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Face.hxx>

#include "vek/kernel.h"

namespace VEK_System {

class COcctSurface : public IVEKTopolSurface, public CVEKAPIBaseClass<COcctSurface> {
 public:
  explicit COcctSurface(const TopoDS_Face& face);

  vek_long GetSurfaceType(vek_long& type) override;
  vek_long GetPlane(double normal[3], double point[3]) override;
  vek_long GetCylinder(double axis[3], double origin[3], double& radius) override;
  vek_long GetCone(double axis[3], double origin[3], double& s1, double& s2) override;
  vek_long GetSphere(double centre[3], double& radius) override;
  vek_long Evaluate(double u, double v, double* derivatives, boost::array<double, 6>& values) override;
  vek_long Project(double x, double y, double z, boost::array<double, 5>& result) override;

  GeomAbs_SurfaceType Type() const { return type_; }
  // The unit normal of a plane, out of the material; false for other surfaces.
  bool PlaneNormal(gp_Dir& normal) const;

 private:
  Handle(Geom_Surface) surface_;  // in world coordinates (the face's location applied)
  GeomAdaptor_Surface adaptor_;
  GeomAbs_SurfaceType type_ = GeomAbs_OtherSurface;
  bool reversed_ = false;
};

}  // namespace VEK_System
