// The exported factories of the tessellation objects.
#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "tessellation/body_tessellator.h"
#include "tessellation/tess_data.h"
#include "vek/exports.h"

shared_ptr<IVEKTessData> VEKTesselatorUtils::CreateTessData() { return vek::CreateObject<CTessData>(); }

vek_long VEKTesselatorUtils::GetBodyTesselator(shared_ptr<IVEKBodyTesselator>& tessellator) {
  // The reset releases whatever tessellator the caller passed in before the new one is created, so
  // the old and new objects are not both held here.
  tessellator.reset();
  tessellator = vek::CreateObject<CBodyTessellator>();
  return VEK_OK;
}
