// CVEKTopolUtils: stateless geometric queries on kernel objects (projection,
// evaluation, face frames, rectangles) and body splitting.
#pragma once

#include "object_model/boost_names.h"
#include "vek/topol_utils.h"

class CVEKTopolUtils final : public IVEKTopolUtils, public CVEKAPIBaseClass<CVEKTopolUtils> {
 public:
  vek_long GetInterface(boost::any& target) override;
  vek_long ProjectPoints(const shared_ptr<IVEKTopolSurface>& surface, const vek_shared_array<VEKPoint3>& points,
                         vek_shared_array<boost::array<double, 5>>& results) override;
  vek_long EvaluateParameters(const shared_ptr<IVEKTopolSurface>& surface,
                              const vek_shared_array<VEKParameterPair>& parameters,
                              vek_shared_array<boost::array<double, 6>>& results,
                              vek_shared_array<bool>& valid) override;
  vek_long GetFacePoint(const shared_ptr<IVEKTopolFace>& face, double& x, double& y, double& z) override;
  vek_long GetRectangle(const shared_ptr<IVEKTopolFace>& face, double& length, double& width, double& dirX,
                        double& dirY, double& dirZ, double* transform, bool& ok) override;
  vek_long GetFaceTransform(const shared_ptr<IVEKTopolFace>& face, double* transform, bool& ok) override;
  vek_long SplitBody(const shared_ptr<IVEKTopolBody>& body, const double direction[3],
                     const shared_ptr<IVEKTopolBodyFactory>& factory, shared_ptr<IVEKTopolBody>& first,
                     shared_ptr<IVEKTopolBody>& second) override;

  // Writes the world-to-face transform of a planar face into elements 0 to 11: a world point p maps
  // to ((p - o)·n, (p - o)·r, (p - o)·s) with o a point of the face, n its plane normal, r the
  // reference direction (or x) made perpendicular to n, s = n × r. False, with nothing written,
  // when the face has no plane normal or no point.
  bool ComputeFrame(const shared_ptr<IVEKTopolFace>& face, double* transform, const double* referenceDirection);
  // Whether b is a multiple of a (either way round): zero components must match exactly, and the
  // ratios of the non-zero ones agree within 2^-23.
  static bool IsParallel(const double a[3], const double b[3]);
  // Subtracts the block from the body; `result` is the single piece that is left. 3 when the
  // kernel fails, nothing is left, or the rest falls apart into several pieces.
  static vek_long CutWithBlock(const shared_ptr<IVEKTopolBody>& body, const shared_ptr<IVEKTopolBody>& block,
                               shared_ptr<IVEKTopolBody>& result);
};
