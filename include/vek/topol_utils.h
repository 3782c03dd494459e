// IVEKTopolUtils: geometric queries and body splitting on kernel objects.
#pragma once

#include <boost/array.hpp>

#include "vek/kernel.h"

using VEKPoint3 = boost::array<double, 3>;
using VEKParameterPair = boost::array<double, 2>;

// Declares geometric queries on surfaces and faces, and the splitting of a body in two, as a
// purely abstract interface. Kernel objects come in as shared handles and results leave through
// reference or pointer parameters, while the returned vek_long is separate from them. The
// rectangle and face transform queries also report through a bool of their own, so a caller has
// two outcomes to look at.
class VEK_INTERFACE IVEKTopolUtils : public IVEKUnknown {
 public:
  virtual vek_long ProjectPoints(const boost::shared_ptr<IVEKTopolSurface>& surface,
                                 const vek_shared_array<VEKPoint3>& points,
                                 vek_shared_array<boost::array<double, 5>>& results) = 0;
  virtual vek_long EvaluateParameters(const boost::shared_ptr<IVEKTopolSurface>& surface,
                                      const vek_shared_array<VEKParameterPair>& parameters,
                                      vek_shared_array<boost::array<double, 6>>& results,
                                      vek_shared_array<bool>& valid) = 0;
  virtual vek_long GetFacePoint(const boost::shared_ptr<IVEKTopolFace>& face, double& x, double& y, double& z) = 0;
  virtual vek_long GetRectangle(const boost::shared_ptr<IVEKTopolFace>& face, double& length, double& width,
                                double& dirX, double& dirY, double& dirZ, double* transform, bool& ok) = 0;
  virtual vek_long GetFaceTransform(const boost::shared_ptr<IVEKTopolFace>& face, double* transform, bool& ok) = 0;
  // The parameter `direction` is really a plain pointer: the compiler does not enforce the 3, so
  // the caller must supply three doubles.
  virtual vek_long SplitBody(const boost::shared_ptr<IVEKTopolBody>& body, const double direction[3],
                             const boost::shared_ptr<IVEKTopolBodyFactory>& factory,
                             boost::shared_ptr<IVEKTopolBody>& first, boost::shared_ptr<IVEKTopolBody>& second) = 0;

 protected:
  // Protected, so holders of this interface cannot delete through it.
  ~IVEKTopolUtils() = default;
};
