// The exported factories of the tessellation objects.
#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "tessellation/body_tesselator.h"
#include "tessellation/tess_data.h"
#include "vek/exports.h"

shared_ptr<IVEKTessData> VEKTesselatorUtils::CreateTessData() { return vek::CreateObject<CTessData>(); }

vek_long VEKTesselatorUtils::GetBodyTesselator(shared_ptr<IVEKBodyTesselator>& tesselator) {
  // Drops the caller's old reference first, so a previous tesselator that nothing else holds is
  // destroyed before the new one is created.
  tesselator.reset();
  tesselator = vek::CreateObject<CBodyTesselator>();
  return VEK_OK;
}
