// Real kernel bodies for the body tests.
#pragma once

#include <gtest/gtest.h>

#include "object_model/boost_names.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

namespace vek_test {

inline shared_ptr<IVEKTopolBody> Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  const double lo[3] = {x0, y0, z0};
  const double hi[3] = {x1, y1, z1};
  return VEK_System::MakeBox(lo, hi);
}

// The volume is the last of the four mass properties; a failed call marks the test as failed and
// returns whatever that slot holds.
inline double Volume(const shared_ptr<IVEKTopolBody>& body) {
  boost::array<double, 4> p = {{0, 0, 0, 0}};
  EXPECT_EQ(body->GetMassProperties(1.0, p), 0);
  return p[3];
}

inline double Volume(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernel;
  EXPECT_EQ(body->GetTopolBody(kernel), 0);
  return kernel ? Volume(kernel) : 0.0;
}

inline GUID GuidOf(const shared_ptr<IVEKBody>& body) {
  GUID id;
  body->GetGUID(id);
  return id;
}

// Only the first field varies, so different numbers give different GUIDs, and even TestGuid(0)
// differs from the null GUID.
inline GUID TestGuid(std::uint32_t n) {
  GUID id = {n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  return id;
}

}  // namespace vek_test
