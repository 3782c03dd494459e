// Interfaces of the topology kernel and of the system module.
//
// Every operation returns 0 for success. Arrays are vek_shared_array; a box
// is six doubles: minimum x, y, z, then maximum x, y, z. The operation order
// of each interface is part of the contract and must not be rearranged.
#pragma once

#include <boost/array.hpp>

#include "vek/object_model.h"

#define VEK_SYSTEM_API VEK_EXPORT

class IVEKTopolBody;
class IVEKTopolFace;
class IVEKTopolEdge;
class IVEKTopolSurface;
class IVEKTopolCurve;
class IVEKTopolTessellator;
class IVEKTopolBodyFactory;

// Boolean operation codes.
enum eVEKBooleanOperation : vek_long {
  eVEKBooleanUnion = 0,
  eVEKBooleanSubtract = 1,  // subtract the tools from the target
  eVEKBooleanCommon = 2,    // common part of target and tools
};

// Surface type codes.
enum eVEKSurfaceType : vek_long {
  eVEKSurfacePlane = 4001,
  eVEKSurfaceCylinder = 4002,
  eVEKSurfaceCone = 4003,
  eVEKSurfaceSphere = 4004,
  eVEKSurfaceTorus = 4005,
  eVEKSurfaceFreeForm = 4006,  // B-spline, Bezier, offset, extrusion, revolution
  eVEKSurfaceOther = 4007,
  eVEKSurfaceAny = 4008,  // of no known kind: confused with every surface
};

// Curve kinds of IVEKTopolEdge::GetEnds.
enum eVEKCurveKind : vek_long {
  eVEKCurveLine = 3001,
  eVEKCurveCircle = 3002,
  eVEKCurveEllipse = 3003,
  eVEKCurveFreeForm = 3004,  // B-spline, Bezier, offset
  eVEKCurveOther = 3005,
};

// Body kinds of IVEKTopolBody::GetBodyKind.
enum eVEKBodyKind : int {
  eVEKBodySolid = 1,
  eVEKBodySheet = 2,  // faces without a closed volume
  eVEKBodyWire = 3,
  eVEKBodyOther = 4,  // empty or mixed
};

class VEK_INTERFACE IVEKTopolBody {
 public:
  // An independent copy: nothing done to either changes the other. The kernel may let the two
  // share data that no operation changes.
  virtual vek_long Copy(boost::shared_ptr<IVEKTopolBody>& copy) = 0;
  // A box that contains the body: exact around planes and other analytic faces, around the control
  // points of free-form faces (so it may be larger there). Computed once per body.
  virtual vek_long GetBox(double box[6]) = 0;
  // Combines this body with the tools (eVEKBooleanOperation); `error` is non-zero when the kernel
  // failed; `results` gets one body per connected solid (or sheet), empty when nothing is left.
  virtual vek_long Boolean(vek_long operation, const vek_shared_array<boost::shared_ptr<IVEKTopolBody>>& tools,
                           vek_long& error, vek_shared_array<boost::shared_ptr<IVEKTopolBody>>& results) = 0;
  // properties[0..2]: centre of mass; properties[3]: volume of a solid or area of a sheet.
  virtual vek_long GetMassProperties(double accuracy, boost::array<double, 4>& properties) = 0;
  // One of eVEKBodyKind.
  virtual vek_long GetBodyKind(int& kind) = 0;
  // Opaque bytes that the factory's RestoreBody turns back into an equivalent body.
  virtual vek_long SaveToArray(vek_shared_array<char>& data) = 0;
  // The same face objects in the same order on every call, and the same order after save and restore.
  virtual vek_long GetFaces(vek_shared_array<boost::shared_ptr<IVEKTopolFace>>& faces) = 0;
  // A fresh tessellator of this body on every call; may throw.
  virtual vek_long CreateTessellator(boost::shared_ptr<IVEKTopolTessellator>& tessellator) = 0;
  // The body's edges, each once, in a fixed order.
  virtual vek_long GetEdges(vek_shared_array<boost::shared_ptr<IVEKTopolEdge>>& edges) = 0;
  // Whether the body is a closed solid.
  virtual vek_long IsSolid(bool& solid) = 0;
  virtual ~IVEKTopolBody() = default;
};

class VEK_INTERFACE IVEKTopolFace {
 public:
  // The unit normal pointing out of the material when the face is planar; left as it is otherwise.
  virtual vek_long GetPlaneNormal(double normal[3]) = 0;
  virtual vek_long GetArea(double& area) = 0;
  // A box that contains the face, in the same way as the body's box. Computed once per face.
  virtual vek_long GetBox(double box[6]) = 0;
  virtual vek_long GetSurface(boost::shared_ptr<IVEKTopolSurface>& surface) = 0;
  // A new sheet body of this face alone.
  virtual vek_long MakeFaceBody(boost::shared_ptr<IVEKTopolBody>& body) = 0;
  // The owning body object, whose GetFaces holds this very face object.
  virtual vek_long GetBody(boost::shared_ptr<IVEKTopolBody>& body) = 0;
  // The edges of the face's boundary in a fixed order.
  virtual vek_long GetEdges(vek_shared_array<boost::shared_ptr<IVEKTopolEdge>>& edges) = 0;
  // The tessellator option suited to this face (0: none).
  virtual vek_long GetFaceTessellatorOption(int& option) = 0;
  virtual ~IVEKTopolFace() = default;
};

class VEK_INTERFACE IVEKTopolSurface {
 public:
  // One of eVEKSurfaceType.
  virtual vek_long GetSurfaceType(vek_long& type) = 0;
  // Plane: unit normal (out of the face's material) and a point of the plane. Other surfaces return 0
  // and leave both untouched, so that a scan of all faces for planes can skip them.
  virtual vek_long GetPlane(double normal[3], double point[3]) = 0;
  // Cylinder: unit axis direction, a point of the axis, radius. This and the cone and sphere queries
  // return 3 for a surface of another type.
  virtual vek_long GetCylinder(double axis[3], double origin[3], double& radius) = 0;
  // Cone: unit axis direction pointing from the apex into the cone's opening, the apex (origin), the
  // radius in the cone's reference plane (s1) and the semi-angle (s2, radians, between 0 and pi/2).
  // One cone always gives the same axis, apex and semi-angle, however it was built.
  virtual vek_long GetCone(double axis[3], double origin[3], double& s1, double& s2) = 0;
  // Sphere: centre and radius.
  virtual vek_long GetSphere(double centre[3], double& radius) = 0;
  // values: point (x, y, z) and unit normal at (u, v); derivatives (6 doubles: du, dv) if not null.
  virtual vek_long Evaluate(double u, double v, double* derivatives, boost::array<double, 6>& values) = 0;
  // result: u, v and the projected point (x, y, z) of the closest point on the surface.
  virtual vek_long Project(double x, double y, double z, boost::array<double, 5>& result) = 0;
  virtual ~IVEKTopolSurface() = default;
};

class VEK_INTERFACE IVEKTopolEdge {
 public:
  virtual vek_long GetCurve(boost::shared_ptr<IVEKTopolCurve>& curve) = 0;
  // Start and end points, their curve parameters t0 and t1, the curve kind (eVEKCurveKind), and the
  // tolerances of the start and end vertices.
  virtual vek_long GetEnds(double start[3], double end[3], double& t0, double& t1, vek_long& kind,
                           double& startTolerance, double& endTolerance) = 0;
  virtual ~IVEKTopolEdge() = default;
};

class VEK_INTERFACE IVEKTopolCurve {
 public:
  // A polyline (x, y, z per point) from t0 to t1 whose chords stay within chordTolerance of the curve;
  // pointTolerance bounds how far its points may lie off the curve. Empty means no polyline.
  virtual vek_long Tessellate(double chordTolerance, double pointTolerance, const double start[3], const double end[3],
                              double t0, double t1, vek_shared_array<double>& points) = 0;
  // The curve's length between t0 and t1.
  virtual vek_long GetLength(double t0, double t1, double& length) = 0;
  virtual ~IVEKTopolCurve() = default;
};

// Facets, vertices and points are numbered from 0 for the whole body. A vertex is a corner of a
// facet; it names a point, which has coordinates and a normal.
class VEK_INTERFACE IVEKTopolTessellator {
 public:
  // Tessellates the body at the tolerances set; ok is false when the kernel failed.
  virtual vek_long Tessellate(bool& ok) = 0;
  // The facets of a face: count always; with a non-null array of at least `count` elements also the
  // facet numbers.
  virtual vek_long GetFaceFacets(const boost::shared_ptr<IVEKTopolFace>& face, int& count, int* facets) = 0;
  // Number of facets of the body.
  virtual vek_long GetFacetCount(int& count) = 0;
  // The vertices of a facet: count always; with a non-null array of at least `count` also their numbers.
  virtual vek_long GetFacetVertices(int facet, int& count, int* vertices) = 0;
  virtual vek_long GetVertexPoint(int vertex, int& point) = 0;
  // The surface's unit normal at the point, out of the material; needs SetComputeNormals(true).
  virtual vek_long GetPointNormal(int point, double normal[3]) = 0;
  virtual vek_long GetPointCoordinates(int point, double xyz[3]) = 0;
  // Chord tolerance (linear deflection) of the faces; 0 asks for the kernel's default for the body's size.
  virtual vek_long SetSurfaceTolerance(double tolerance) = 0;
  // Chord tolerance of the edges; 0 as above.
  virtual vek_long SetCurveTolerance(double tolerance) = 0;
  virtual vek_long SetComputeNormals(bool compute) = 0;
  // Kernel-specific option; value 1 asks for a finer angular deflection.
  virtual vek_long SetOption(bool enabled, int value) = 0;
  virtual ~IVEKTopolTessellator() = default;
};

class VEK_INTERFACE IVEKTopolBodyFactory {
 public:
  // params: centre of the base face (3), unit axis (3), extents along x, y and the axis (3).
  virtual vek_long CreateBlock(const double params[9], boost::shared_ptr<IVEKTopolBody>& body) = 0;
  // A body from the bytes of SaveToArray; body is null for bytes that cannot be read.
  virtual vek_long RestoreBody(const vek_shared_array<char>& data, boost::shared_ptr<IVEKTopolBody>& body) = 0;
  // The relative box margin; callers preset 0.001.
  virtual vek_long GetBoxMarginFactor(double& factor) = 0;
  virtual ~IVEKTopolBodyFactory() = default;
};

class VEK_INTERFACE IVEKProductDependentFunctions {
 public:
  virtual vek_long GetTopolBodyFactory(boost::shared_ptr<IVEKTopolBodyFactory>& factory) = 0;
  virtual ~IVEKProductDependentFunctions() = default;
};

namespace VEK_System {

// The kernel services, or null when unavailable.
VEK_SYSTEM_API boost::shared_ptr<IVEKProductDependentFunctions> GetProductDependentFunctionsInterface();

// Test hook: replaces the services that GetProductDependentFunctionsInterface returns (null: none).
VEK_SYSTEM_API void InstallProductDependentFunctions(const boost::shared_ptr<IVEKProductDependentFunctions>& services);
// Puts the kernel's own services back.
VEK_SYSTEM_API void RestoreDefaultProductDependentFunctions();

}  // namespace VEK_System
