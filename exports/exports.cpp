// The module's exported factories.
#include "vek/exports.h"

namespace VEK_Geometry {

shared_ptr<IVEKBody> Instance(const shared_ptr<IVEKTopolBody>& topolBody, const GUID& id) {
  return CBody::Wrap(topolBody, id);
}

}  // namespace VEK_Geometry

#include "database/geometry_db.h"
#include "topology/topol_utils.h"

namespace VEK_Geometry {

shared_ptr<IVEKGeometryDatabase> Instance() {
  return shared_ptr<CGeometryDB>(new CGeometryDB, &CGeometryDB::DeleteObject);
}

shared_ptr<IVEKFacesKeyGenerator> CreateFacesKeyGenerator(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) {
  CBodyList list(bodies.begin(), bodies.end());
  const shared_ptr<CGeometryDB> database(new CGeometryDB, &CGeometryDB::DeleteObject);
  database->AdoptPrimaryBodies(list);
  return database;
}

shared_ptr<IVEKTopolUtils> CreateTopolUtils() {
  return shared_ptr<CVEKTopolUtils>(new CVEKTopolUtils, &CVEKTopolUtils::DeleteObject);
}

}  // namespace VEK_Geometry
