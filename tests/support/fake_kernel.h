// A scriptable stand-in for the kernel, for the failures that a real kernel
// does not produce on demand (throwing tessellators, failing Booleans, missing
// factories, facet counts over any limit).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/weak_ptr.hpp>

#include "object_model/boost_names.h"
#include "vek/kernel.h"
#include "vek/kernel_extensions.h"

namespace vek_test {

struct FakeSurface : IVEKTopolSurface {
  vek_long type = eVEKSurfacePlane;
  double normal[3] = {0, 0, 1};
  double point[3] = {0, 0, 0};
  double axis[3] = {0, 0, 1};
  double origin[3] = {0, 0, 0};
  double radius = 1.0;
  double s1 = 0.0;
  double s2 = 0.0;
  double centre[3] = {0, 0, 0};

  vek_long GetSurfaceType(vek_long& t) override;
  vek_long GetPlane(double n[3], double p[3]) override;
  vek_long GetCylinder(double a[3], double o[3], double& r) override;
  vek_long GetCone(double a[3], double o[3], double& a1, double& a2) override;
  vek_long GetSphere(double c[3], double& r) override;
  vek_long Evaluate(double u, double v, double* derivatives, boost::array<double, 6>& values) override;
  vek_long Project(double x, double y, double z, boost::array<double, 5>& result) override;
};

struct FakeCurve : IVEKTopolCurve {
  std::vector<double> polyline;  // returned by Tessellate (empty: no polyline)
  int emptyAttempts = 0;         // the first calls return nothing
  double length = 1.0;
  std::vector<double> requestedTolerances;

  vek_long Tessellate(double chordTolerance, double pointTolerance, const double start[3], const double end[3],
                      double t0, double t1, vek_shared_array<double>& points) override;
  vek_long GetLength(double t0, double t1, double& l) override;
};

struct FakeEdge : IVEKTopolEdge {
  shared_ptr<FakeCurve> curve = shared_ptr<FakeCurve>(new FakeCurve);
  double start[3] = {0, 0, 0};
  double end[3] = {1, 0, 0};
  double t0 = 0.0;
  double t1 = 1.0;
  vek_long kind = eVEKCurveLine;
  vek_long endsResult = 0;

  vek_long GetCurve(shared_ptr<IVEKTopolCurve>& c) override;
  vek_long GetEnds(double s[3], double e[3], double& a, double& b, vek_long& k, double& tolS, double& tolE) override;
};

struct FakeFace : IVEKTopolFace {
  double planeNormal[3] = {0, 0, 0};
  double area = 1.0;
  double box[6] = {0, 0, 0, 1, 1, 0};
  shared_ptr<FakeSurface> surface = shared_ptr<FakeSurface>(new FakeSurface);
  boost::weak_ptr<IVEKTopolBody> body;
  std::vector<shared_ptr<IVEKTopolEdge>> edges;
  int tessellatorOption = 0;
  vek_long makeFaceBodyResult = 0;
  shared_ptr<IVEKTopolBody> faceBody;  // what MakeFaceBody returns

  vek_long GetPlaneNormal(double n[3]) override;
  vek_long GetArea(double& a) override;
  vek_long GetBox(double b[6]) override;
  vek_long GetSurface(shared_ptr<IVEKTopolSurface>& s) override;
  vek_long MakeFaceBody(shared_ptr<IVEKTopolBody>& b) override;
  vek_long GetBody(shared_ptr<IVEKTopolBody>& b) override;
  vek_long GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& e) override;
  vek_long GetFaceTessellatorOption(int& option) override;
};

// What the tessellators of one body do, and what they were asked.
struct TessellationScript {
  // Facets of the whole body on the try with this index (counted over the body's tessellators).
  std::function<int(int tryIndex)> facetCount = [](int) { return 2; };
  std::function<int(int facet)> verticesOfFacet = [](int) { return 3; };
  // Added to the body's facet count, which then differs from the sum of its faces' counts.
  int facetCountOffset = 0;
  bool throwOnCreate = false;
  vek_long createResult = 0;
  bool createNull = false;
  bool throwOnTessellate = false;
  bool reportNotOk = false;
  vek_long computeNormalsResult = 0;
  vek_long toleranceResult = 0;
  // Results of the body's facet count and of a face's list of facet numbers; both still give their values.
  vek_long facetCountResult = 0;
  vek_long facetListResult = 0;
  // Vertex queries that fail: (facet, corner) pairs.
  std::function<bool(int facet, int corner)> pointFails = [](int, int) { return false; };
  // Normal queries that fail: (facet, corner) pairs.
  std::function<bool(int facet, int corner)> normalFails = [](int, int) { return false; };

  // Whether the tessellators offer a facet limit, and the limit each tessellation had (0: none).
  bool offersFacetLimit = false;
  std::vector<int> facetLimits;

  int tessellatorsCreated = 0;
  int tessellations = 0;
  std::vector<double> surfaceTolerances;  // one per try that reached the tolerance
  std::vector<std::pair<bool, int>> options;
};

struct FakeBody : IVEKTopolBody, boost::enable_shared_from_this<FakeBody> {
  std::vector<shared_ptr<FakeFace>> faces;
  std::vector<shared_ptr<IVEKTopolEdge>> edges;
  double box[6] = {0, 0, 0, 1, 1, 1};
  double volume = 1.0;
  int kind = eVEKBodySolid;
  std::vector<char> bytes = {'f', 'a', 'k', 'e'};
  vek_long saveResult = 0;
  vek_long copyResult = 0;
  bool copyNull = false;
  // Boolean: error output and results; by default the union of target and tools' volumes in one body.
  std::function<void(vek_long op, const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools, vek_long& error,
                     vek_shared_array<shared_ptr<IVEKTopolBody>>& results)>
      boolean;
  shared_ptr<TessellationScript> script = shared_ptr<TessellationScript>(new TessellationScript);
  int booleanCalls = 0;

  vek_long Copy(shared_ptr<IVEKTopolBody>& copy) override;
  vek_long GetBox(double b[6]) override;
  vek_long Boolean(vek_long op, const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools, vek_long& error,
                   vek_shared_array<shared_ptr<IVEKTopolBody>>& results) override;
  vek_long GetMassProperties(double accuracy, boost::array<double, 4>& p) override;
  vek_long GetBodyKind(int& k) override;
  vek_long SaveToArray(vek_shared_array<char>& data) override;
  vek_long GetFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& f) override;
  vek_long CreateTessellator(shared_ptr<IVEKTopolTessellator>& t) override;
  vek_long GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& e) override;
  vek_long IsSolid(bool& solid) override;
};

// A body with `faceCount` planar faces owned by it, in a box.
shared_ptr<FakeBody> MakeFakeBody(int faceCount, const double box[6] = nullptr);

// Blocks are boxes of six faces; a restored body has one face per byte of its data. Records read
// ahead are only noted, by their sizes.
struct FakeFactory : IVEKTopolBodyFactory, IVEKTopolBodyReadAhead, boost::enable_shared_from_this<FakeFactory> {
  vek_long createBlockResult = 0;
  bool createBlockNull = false;
  double marginFactor = 0.001;
  bool setsMargin = false;
  int blocksCreated = 0;
  std::vector<std::vector<double>> blockParams;
  int restores = 0;
  std::vector<std::vector<std::size_t>> readAheadSizes;  // one entry per ReadAhead call
  bool readsApart = true;

  vek_long GetInterface(boost::any& target) override;
  vek_long ReadAhead(const vek_shared_array<vek_shared_array<char>>& records) override;
  vek_long GetReadsApart(bool& apart) override;
  vek_long CreateBlock(const double params[9], shared_ptr<IVEKTopolBody>& body) override;
  vek_long RestoreBody(const vek_shared_array<char>& data, shared_ptr<IVEKTopolBody>& body) override;
  vek_long GetBoxMarginFactor(double& factor) override;
};

struct FakeServices : IVEKProductDependentFunctions {
  shared_ptr<FakeFactory> factory = shared_ptr<FakeFactory>(new FakeFactory);
  vek_long getFactoryResult = 0;
  int factoryRequests = 0;

  vek_long GetTopolBodyFactory(shared_ptr<IVEKTopolBodyFactory>& f) override;
};

// Installs fake services (or none) for the lifetime of the object.
class ScopedFakeKernel {
 public:
  explicit ScopedFakeKernel(bool withServices = true);
  ~ScopedFakeKernel();
  ScopedFakeKernel(const ScopedFakeKernel&) = delete;
  ScopedFakeKernel& operator=(const ScopedFakeKernel&) = delete;
  shared_ptr<FakeServices> services;
};

}  // namespace vek_test
