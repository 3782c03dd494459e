// Checks of a Boolean result's face history shared by the kernel's Boolean shortcuts' tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/real_bodies.h"
#include "vek/kernel_extensions.h"

namespace vek_test {

// Every face of `result` comes whole from exactly one of `inputFaces`, as its history says.
inline void ExpectEachFaceWholeFrom(const shared_ptr<IVEKTopolBody>& result,
                                    const std::vector<shared_ptr<IVEKTopolFace>>& inputFaces) {
  const auto history = VEKKernelExtension<IVEKTopolFaceHistory>(result);
  ASSERT_TRUE(history);
  for (const auto& face : FacesOf(result)) {
    bool known = false;
    vek_shared_array<shared_ptr<IVEKTopolFace>> origins;
    vek_shared_array<bool> whole;
    ASSERT_EQ(VEK_OK, history->GetFaceOrigins(face, known, origins, whole));
    ASSERT_TRUE(known);
    ASSERT_EQ(1u, origins.size());
    EXPECT_TRUE(whole[0]);
    EXPECT_NE(inputFaces.end(), std::find(inputFaces.begin(), inputFaces.end(), origins[0]));
  }
}

}  // namespace vek_test
