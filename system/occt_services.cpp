// The kernel services on OCCT: a body factory.
#include "system/occt_services.h"

#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "system/occt_factory.h"

namespace VEK_System {

namespace {

class COcctServices : public IVEKProductDependentFunctions, public CVEKAPIBaseClass<COcctServices> {
 public:
  vek_long GetTopolBodyFactory(shared_ptr<IVEKTopolBodyFactory>& factory) override {
    // Created on first request and then kept, so repeated calls on one services object hand out
    // the same factory.
    if (!factory_) factory_ = vek::CreateObject<COcctBodyFactory>();
    factory = factory_;
    return VEK_OK;
  }

 private:
  shared_ptr<COcctBodyFactory> factory_;
};

}  // namespace

// Each call makes a separate services object, which creates its own factory when first asked.
shared_ptr<IVEKProductDependentFunctions> CreateOcctServices() { return vek::CreateObject<COcctServices>(); }

}  // namespace VEK_System
