// The module's exported factories.
#include "vek/exports.h"

#include "database/geometry_db.h"
#include "object_model/boost_names.h"
#include "topology/topol_utils.h"

namespace VEK_Geometry {

shared_ptr<IVEKBody> Instance(const shared_ptr<IVEKTopolBody>& topolBody, const GUID& id) {
  return CBody::Wrap(topolBody, id);
}

shared_ptr<IVEKGeometryDatabase> Instance() {
  return shared_ptr<CGeometryDB>(new CGeometryDB, &CGeometryDB::DeleteObject);
}

shared_ptr<IVEKFacesKeyGenerator> CreateFacesKeyGenerator(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) {
  return CGeometryDB::KeyGenerator(bodies);
}

shared_ptr<IVEKTopolUtils> CreateTopolUtils() {
  return shared_ptr<CVEKTopolUtils>(new CVEKTopolUtils, &CVEKTopolUtils::DeleteObject);
}

}  // namespace VEK_Geometry
