// The module's exported entry points: every function a host calls by name is defined here, most of
// them handing on to the subsystem that does the work.
#include "vek/exports.h"

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>

#include "database/geometry_db.h"
#include "enumeration/face_confusion.h"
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

shared_ptr<IVEKBody> Restore(const vek_shared_array<char>& data) {
  if (data.data() == nullptr || data.size() == 0) return shared_ptr<IVEKBody>();
  boost::iostreams::stream<boost::iostreams::array_source> in(data.data(), data.size());
  return CBody::Restore(in, false);
}

bool IsConfused(const shared_ptr<IVEKTopolFace>& faceA, const shared_ptr<IVEKTopolFace>& faceB) {
  return vek::IsConfused(faceA, faceB);
}

}  // namespace VEK_Geometry
