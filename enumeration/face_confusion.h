// Whether two faces lie on the same underlying surface: surface types and parameters compared
// with one fixed tolerance. Boundaries are never looked at, so confused faces need not overlap.
#pragma once

#include <boost/shared_ptr.hpp>

#include "vek/kernel.h"

namespace vek {

// False when either face or its surface is missing; faces of two different surface types are
// confused only where one type is eVEKSurfaceAny, and types without parameters by type alone.
bool IsConfused(const boost::shared_ptr<IVEKTopolFace>& faceA, const boost::shared_ptr<IVEKTopolFace>& faceB);

}  // namespace vek
