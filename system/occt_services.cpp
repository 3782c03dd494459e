// Placeholder until the OCCT kernel lands: no services.
#include "system/occt_services.h"

namespace VEK_System {

shared_ptr<IVEKProductDependentFunctions> CreateOcctServices() { return shared_ptr<IVEKProductDependentFunctions>(); }

}  // namespace VEK_System
