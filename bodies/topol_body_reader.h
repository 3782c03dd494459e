// Rebuilding kernel bodies from their bytes.
#pragma once

#include <istream>

#include "object_model/boost_names.h"
#include "vek/kernel.h"

namespace vek {

// Rebuilds a kernel body from the next n bytes of `in` through the kernel's
// factory. Null when n is not positive, when the kernel is missing (nothing
// is read then), when the bytes end early or the kernel cannot read them.
shared_ptr<IVEKTopolBody> ReadTopolBody(vek_long n, std::istream& in);

}  // namespace vek
