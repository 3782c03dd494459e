// The module's exported factories.
#include "vek/exports.h"

namespace VEK_Geometry {

shared_ptr<IVEKBody> Instance(const shared_ptr<IVEKTopolBody>& topolBody, const GUID& id) {
  return CBody::Wrap(topolBody, id);
}

}  // namespace VEK_Geometry
