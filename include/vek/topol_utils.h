/// \file
/// IVEKTopolUtils: geometric queries and body splitting on kernel objects.
#pragma once

#include <boost/array.hpp>

#include "vek/kernel.h"

/// A point: x, y, z.
using VEKPoint3 = boost::array<double, 3>;
/// A surface parameter pair: u, v.
using VEKParameterPair = boost::array<double, 2>;

/// Geometric queries and body splitting on kernel objects. Null handles give 11.
class VEK_INTERFACE IVEKTopolUtils : public IVEKUnknown {
 public:
  /// The closest point of the surface to each point: u, v and x, y, z. 11 for no points.
  virtual vek_long ProjectPoints(const boost::shared_ptr<IVEKTopolSurface>& surface,
                                 const vek_shared_array<VEKPoint3>& points,
                                 vek_shared_array<boost::array<double, 5>>& results) = 0;
  /// The point and unit normal at each (u, v); valid[i] is false where the kernel failed. 11 for no pairs.
  virtual vek_long EvaluateParameters(const boost::shared_ptr<IVEKTopolSurface>& surface,
                                      const vek_shared_array<VEKParameterPair>& parameters,
                                      vek_shared_array<boost::array<double, 6>>& results,
                                      vek_shared_array<bool>& valid) = 0;
  /// A point of the face (the centre of mass of the face as a sheet).
  virtual vek_long GetFacePoint(const boost::shared_ptr<IVEKTopolFace>& face, double& x, double& y, double& z) = 0;
  /// Whether a planar face of four straight sides at right angles is a rectangle (`ok`): its length, width,
  /// the direction of its long side and the world-to-face transform (16 doubles, elements 0 to 11 written).
  virtual vek_long GetRectangle(const boost::shared_ptr<IVEKTopolFace>& face, double& length, double& width,
                                double& dirX, double& dirY, double& dirZ, double* transform, bool& ok) = 0;
  /// The world-to-face transform of a planar face (16 doubles, elements 0 to 11 written); `ok` false otherwise.
  virtual vek_long GetFaceTransform(const boost::shared_ptr<IVEKTopolFace>& face, double* transform, bool& ok) = 0;
  /// Cuts a solid in two at the mid-plane between its extreme planar faces across the direction; 3 when it
  /// has no two such faces.
  virtual vek_long SplitBody(const boost::shared_ptr<IVEKTopolBody>& body, const double direction[3],
                             const boost::shared_ptr<IVEKTopolBodyFactory>& factory,
                             boost::shared_ptr<IVEKTopolBody>& first, boost::shared_ptr<IVEKTopolBody>& second) = 0;

 protected:
  ~IVEKTopolUtils() = default;
};
