// The module's exported entry points.
#pragma once

#include "vek/body_object.h"
#include "vek/geometry_database.h"
#include "vek/tessellation.h"
#include "vek/topol_utils.h"

namespace VEK_Geometry {

// A new, empty geometry database.
VEK_GEOMETRY_API boost::shared_ptr<IVEKGeometryDatabase> Instance();
// The body of a kernel body: the registered one (GUID unchanged) or a new one with `id`
// (a fresh GUID for the null GUID). Null for a null kernel body.
VEK_GEOMETRY_API boost::shared_ptr<IVEKBody> Instance(const boost::shared_ptr<IVEKTopolBody>& topolBody,
                                                      const GUID& id);
// Immediate restore of the body record in `data`; null for empty data. Throws eVEKErrorCode 19 for
// a newer record version and 11 for a malformed record.
VEK_GEOMETRY_API boost::shared_ptr<IVEKBody> Restore(const vek_shared_array<char>& data);
VEK_GEOMETRY_API boost::shared_ptr<IVEKTopolUtils> CreateTopolUtils();
// A key generator over the bodies, in array order.
VEK_GEOMETRY_API boost::shared_ptr<IVEKFacesKeyGenerator> CreateFacesKeyGenerator(
    const vek_shared_array<boost::shared_ptr<IVEKBody>>& bodies);
// Whether two faces lie on the same surface.
VEK_GEOMETRY_API bool IsConfused(const boost::shared_ptr<IVEKTopolFace>& faceA,
                                 const boost::shared_ptr<IVEKTopolFace>& faceB);

}  // namespace VEK_Geometry

class VEK_GEOMETRY_API VEKTesselatorUtils {
 public:
  static boost::shared_ptr<IVEKTessData> CreateTessData();
  static vek_long GetBodyTesselator(boost::shared_ptr<IVEKBodyTesselator>& tesselator);
  // The edge's polyline at a chord tolerance of length * factor * 0.0015.
  static vek_long GetCurveTesselation(const boost::shared_ptr<IVEKTopolEdge>& edge, double factor,
                                      vek_shared_array<double>& points, double& length);
  // Appends the body's edges as segments to an outline buffer of `count` segments.
  static bool GetBodyOutLines(const boost::shared_ptr<IVEKTopolBody>& body, float*& buffer, vek_long& count,
                              double tolerance, vek_long limit);
  // One large triangle through `centre` in the plane of `normal`.
  static bool CreateCutTriangle(double* const centre, double* const direction, double* const normal,
                                boost::shared_ptr<IVEKTessData>& data, double size);
  // The two triangles of one side (0 to 5) of a box given as min x, max x, min y, max y, min z, max z.
  static void CreateBoxSideTriangles(double* const box, int side, boost::shared_ptr<IVEKTessData>& data);
};
