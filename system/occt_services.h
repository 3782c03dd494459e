// The kernel services implemented on OCCT.
#pragma once

#include "object_model/boost_names.h"
#include "vek/kernel.h"

namespace VEK_System {

shared_ptr<IVEKProductDependentFunctions> CreateOcctServices();

}  // namespace VEK_System
