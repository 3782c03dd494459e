/*
 * Plays the geometry kernel for tests, with answers taken from fields the tests set.
 * ScopedFakeKernel installs FakeServices, which hands out the factory; the factory makes FakeBody
 * objects, and a body creates tessellators that follow its TessellationScript. Methods return 0
 * for success, and a test provokes failures with result codes, null flags or exceptions. Counters
 * and recorded arguments show afterwards what the tested code asked for, often including calls
 * that failed. Bodies must be held by shared_ptr, since CreateTessellator passes on a handle to
 * the body itself.
 */
#include "tests/support/fake_kernel.h"

#include <algorithm>
#include <stdexcept>
#include "object_model/boost_names.h"
#include "object_model/interface_query.h"
#include "vek/kernel_extensions.h"

namespace vek_test {

namespace {

void Copy3(const double* from, double* to) { std::copy(from, from + 3, to); }

// Facets of a scripted tessellation are spread evenly over the body's faces;
// facet f has vertices 4f .. 4f + n - 1, each naming the point of the same number
// at (f, corner, 0) with normal (0, 0, 1).
class FakeTessellator : public IVEKTopolTessellator,
                        public IVEKTopolFacetLimit,
                        public boost::enable_shared_from_this<FakeTessellator> {
 public:
  FakeTessellator(const shared_ptr<FakeBody>& body, const shared_ptr<TessellationScript>& script)
      : body_(body), script_(script) {}

  // Answers only for the facet limit, and only if the script offers it; a request for any other
  // interface is refused. any_cast on a pointer gives null when the type differs, so slot is null
  // for a wrong type and *slot for a null handle pointer.
  vek_long GetInterface(boost::any& target) override {
    shared_ptr<IVEKTopolFacetLimit>* const* slot = boost::any_cast<shared_ptr<IVEKTopolFacetLimit>*>(&target);
    if (!script_->offersFacetLimit || slot == nullptr || *slot == nullptr) return VEK_NO_INTERFACE;
    **slot = shared_from_this();
    return VEK_OK;
  }
  vek_long SetFacetLimit(int limit) override {
    facetLimit_ = limit;
    return VEK_OK;
  }

  vek_long Tessellate(bool& ok) override {
    // The attempt is counted before any scripted failure. The number lives in the script, so a
    // second tessellator with the same script goes on counting instead of starting at 0.
    const int tryIndex = script_->tessellations++;
    if (script_->offersFacetLimit) script_->facetLimits.push_back(facetLimit_);
    if (script_->throwOnTessellate) throw std::runtime_error("scripted tessellation failure");
    // This failure is reported through ok alone while the result is still 0, so a caller must
    // check both.
    if (script_->reportNotOk) {
      ok = false;
      return 0;
    }
    // The count may differ from attempt to attempt. With a limit of 100, a scripted count of 250
    // becomes 101, which lets the caller see that the limit was passed; a count of 100 stays. A
    // limit of 0 means none.
    facets_ = script_->facetCount(tryIndex);
    // A tessellation that honours the limit stops just past it.
    if (facetLimit_ > 0 && facets_ > facetLimit_) facets_ = facetLimit_ + 1;
    ok = true;
    return 0;
  }
  vek_long GetFaceFacets(const shared_ptr<IVEKTopolFace>& face, int& count, int* facets) override {
    const auto& faces = body_->faces;
    // Faces are matched by address, so a face of a copied body is unknown here and gives 3.
    const auto it =
        std::find_if(faces.begin(), faces.end(), [&](const shared_ptr<FakeFace>& f) { return f.get() == face.get(); });
    if (it == faces.end()) return 3;
    const int n = static_cast<int>(faces.size());
    const int i = static_cast<int>(it - faces.begin());
    // Each face ends where the next begins, so no facet is lost or given twice: 10 facets on 3
    // faces give 0 to 2, 3 to 5 and 6 to 9. The product is formed in long long, as it could
    // overflow an int.
    const int first = static_cast<int>(static_cast<long long>(facets_) * i / n);
    const int last = static_cast<int>(static_cast<long long>(facets_) * (i + 1) / n);
    count = last - first;
    // Without an array only the count is given, and the scripted result applies only to the call
    // that fills the list.
    if (facets == nullptr) return 0;
    for (int k = 0; k < count; ++k) facets[k] = first + k;
    return script_->facetListResult;
  }
  vek_long GetFacetCount(int& count) override {
    // An offset other than 0 makes the total disagree with the lists of the faces.
    count = facets_ + script_->facetCountOffset;
    return script_->facetCountResult;
  }
  // May be called without an array to learn the count. Facet 2 with three corners has the vertices
  // 8, 9 and 10; with more than four corners the numbers would run into those of facet 3.
  vek_long GetFacetVertices(int facet, int& count, int* vertices) override {
    count = script_->verticesOfFacet(facet);
    if (vertices != nullptr)
      for (int k = 0; k < count; ++k) vertices[k] = facet * 4 + k;
    return 0;
  }
  vek_long GetVertexPoint(int vertex, int& point) override {
    // Undoes the numbering: vertex 9 is corner 1 of facet 2, so a script can make one single
    // corner fail. Normals below are looked up in the same way.
    if (script_->pointFails(vertex / 4, vertex % 4)) return 3;
    point = vertex;
    return 0;
  }
  vek_long GetPointNormal(int point, double normal[3]) override {
    if (script_->normalFails(point / 4, point % 4)) return 3;
    normal[0] = 0;
    normal[1] = 0;
    normal[2] = 1;
    return 0;
  }
  vek_long GetPointCoordinates(int point, double xyz[3]) override {
    // Points on a grid of four columns.
    const int row = point / 4;
    const int column = point % 4;
    xyz[0] = row;
    xyz[1] = column;
    xyz[2] = 0;
    return 0;
  }
  vek_long SetSurfaceTolerance(double tolerance) override {
    // A refused tolerance is not recorded, so the list holds only those that were accepted.
    if (script_->toleranceResult != 0) return script_->toleranceResult;
    script_->surfaceTolerances.push_back(tolerance);
    return 0;
  }
  vek_long SetCurveTolerance(double) override { return script_->toleranceResult; }
  vek_long SetComputeNormals(bool) override { return script_->computeNormalsResult; }
  vek_long SetOption(bool enabled, int value) override {
    script_->options.emplace_back(enabled, value);
    return 0;
  }

 private:
  shared_ptr<FakeBody> body_;
  shared_ptr<TessellationScript> script_;
  int facets_ = 0;
  int facetLimit_ = 0;
};

}  // namespace

vek_long FakeSurface::GetSurfaceType(vek_long& t) {
  t = type;
  return 0;
}
// Like the other shape getters, this does not look at type: it succeeds for a surface set up as
// something else.
vek_long FakeSurface::GetPlane(double n[3], double p[3]) {
  Copy3(normal, n);
  Copy3(point, p);
  return 0;
}
vek_long FakeSurface::GetCylinder(double a[3], double o[3], double& r) {
  Copy3(axis, a);
  Copy3(origin, o);
  r = radius;
  return 0;
}
vek_long FakeSurface::GetCone(double a[3], double o[3], double& a1, double& a2) {
  Copy3(axis, a);
  Copy3(origin, o);
  a1 = s1;
  a2 = s2;
  return 0;
}
vek_long FakeSurface::GetSphere(double c[3], double& r) {
  Copy3(centre, c);
  r = radius;
  return 0;
}
// Depends on u and v alone, whatever the type: u = 2 and v = 3 give 2, 3, 0, 0, 0, 1.
vek_long FakeSurface::Evaluate(double u, double v, double*, boost::array<double, 6>& values) {
  values = {{u, v, 0, 0, 0, 1}};
  return 0;
}
// Drops the third coordinate: the point (2, 3, 7) gives 2, 3, 2, 3, 0.
vek_long FakeSurface::Project(double x, double y, double, boost::array<double, 5>& result) {
  result = {{x, y, x, y, 0}};
  return 0;
}

vek_long FakeCurve::Tessellate(double chordTolerance, double, const double*, const double*, double, double,
                               vek_shared_array<double>& points) {
  // Recorded first, so the size below includes the current call: with emptyAttempts at 2, the
  // first two calls give no points and the third gives the polyline. An empty result still returns
  // 0.
  requestedTolerances.push_back(chordTolerance);
  if (static_cast<int>(requestedTolerances.size()) <= emptyAttempts || polyline.empty()) {
    points.resize(0);
    return 0;
  }
  points.assign(polyline.begin(), polyline.end());
  return 0;
}
vek_long FakeCurve::GetLength(double, double, double& l) {
  l = length;
  return 0;
}

vek_long FakeEdge::GetCurve(shared_ptr<IVEKTopolCurve>& c) {
  c = curve;
  return 0;
}
vek_long FakeEdge::GetEnds(double s[3], double e[3], double& a, double& b, vek_long& k, double& tolS, double& tolE) {
  // On a scripted failure none of the outputs is touched.
  if (endsResult != 0) return endsResult;
  Copy3(start, s);
  Copy3(end, e);
  a = t0;
  b = t1;
  k = kind;
  tolS = tolE = 1e-7;
  return 0;
}

vek_long FakeFace::GetPlaneNormal(double n[3]) {
  // A normal of all zeros means there is none to give: n keeps what the caller put there, and the
  // result is still 0.
  if (planeNormal[0] != 0 || planeNormal[1] != 0 || planeNormal[2] != 0) Copy3(planeNormal, n);
  return 0;
}
vek_long FakeFace::GetArea(double& a) {
  a = area;
  return 0;
}
vek_long FakeFace::GetBox(double b[6]) {
  std::copy(box, box + 6, b);
  return 0;
}
vek_long FakeFace::GetSurface(shared_ptr<IVEKTopolSurface>& s) {
  s = surface;
  return 0;
}
vek_long FakeFace::MakeFaceBody(shared_ptr<IVEKTopolBody>& b) {
  if (makeFaceBodyResult != 0) return makeFaceBodyResult;
  // The body may be null although the call succeeds, if the test set none.
  b = faceBody;
  return 0;
}
vek_long FakeFace::GetBody(shared_ptr<IVEKTopolBody>& b) {
  // The face refers to its body weakly, because the body owns its faces and a strong reference
  // would keep both alive for ever. Once the body is gone, b is null and the result is 3.
  b = body.lock();
  return b ? 0 : 3;
}
vek_long FakeFace::GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& e) {
  e.assign(edges.begin(), edges.end());
  return 0;
}
vek_long FakeFace::GetFaceTessellatorOption(int& option) {
  option = tessellatorOption;
  return 0;
}

vek_long FakeBody::Copy(shared_ptr<IVEKTopolBody>& copy) {
  if (copyResult != 0) return copyResult;
  // Reports success without setting copy, so a caller has to check the handle too.
  if (copyNull) return 0;
  shared_ptr<FakeBody> twin = MakeFakeBody(static_cast<int>(faces.size()), box);
  twin->volume = volume;
  twin->kind = kind;
  twin->bytes = bytes;
  // The script is shared, not cloned, so tessellations of the copy advance the same counters as
  // those of the original.
  twin->script = script;
  twin->boolean = boolean;
  // The copy's faces lie where the original's do.
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // The twin's faces keep their own reference to the twin, set by MakeFakeBody; only what
    // describes them is taken over. Surfaces and face bodies are shared with the original.
    FakeFace& face = *twin->faces[i];
    face.area = faces[i]->area;
    face.surface = faces[i]->surface;
    face.faceBody = faces[i]->faceBody;
    face.tessellatorOption = faces[i]->tessellatorOption;
  }
  copy = twin;
  return 0;
}
vek_long FakeBody::GetBox(double b[6]) {
  std::copy(box, box + 6, b);
  return 0;
}
vek_long FakeBody::Boolean(vek_long op, const vek_shared_array<shared_ptr<IVEKTopolBody>>& tools, vek_long& error,
                           vek_shared_array<shared_ptr<IVEKTopolBody>>& results) {
  ++booleanCalls;
  // A function set by the test takes over completely, including error and results, and the
  // operation then returns 0.
  if (boolean) {
    boolean(op, tools, error, results);
    return 0;
  }
  // Default: everything merges into one body whose volume is the sum.
  shared_ptr<FakeBody> merged = MakeFakeBody(static_cast<int>(faces.size()), box);
  merged->volume = volume;
  for (std::size_t i = 0; i < tools.size(); ++i) {
    const auto tool = boost::dynamic_pointer_cast<FakeBody>(tools[i]);
    // A tool that is null or not a FakeBody adds nothing.
    if (tool) merged->volume += tool->volume;
  }
  error = 0;
  results.resize(1);
  results[0] = merged;
  return 0;
}
vek_long FakeBody::GetMassProperties(double, boost::array<double, 4>& p) {
  // The middle of the box, then the volume: a box from (0, 0, 0) to (2, 4, 6) gives 1, 2, 3 first.
  p = {{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2, volume}};
  return 0;
}
vek_long FakeBody::GetBodyKind(int& k) {
  k = kind;
  return 0;
}
vek_long FakeBody::SaveToArray(vek_shared_array<char>& data) {
  // The bytes are written even if the scripted result reports a failure.
  data.assign(bytes.begin(), bytes.end());
  return saveResult;
}
vek_long FakeBody::GetFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& f) {
  f.assign(faces.begin(), faces.end());
  return 0;
}
vek_long FakeBody::CreateTessellator(shared_ptr<IVEKTopolTessellator>& t) {
  // Counts each request, also those that then throw, fail or give a null handle. The checks below
  // are made in that order, so an exception wins over a result code.
  ++script->tessellatorsCreated;
  if (script->throwOnCreate) throw std::runtime_error("scripted tessellator creation failure");
  if (script->createResult != 0) return script->createResult;
  if (script->createNull) return 0;
  t = shared_ptr<IVEKTopolTessellator>(new FakeTessellator(shared_from_this(), script));
  return 0;
}
vek_long FakeBody::GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& e) {
  e.assign(edges.begin(), edges.end());
  return 0;
}
vek_long FakeBody::IsSolid(bool& solid) {
  solid = kind == eVEKBodySolid;
  return 0;
}

// Every face gets the box of the whole body and a reference back to it. A null box leaves the body
// with the one it was constructed with.
shared_ptr<FakeBody> MakeFakeBody(int faceCount, const double box[6]) {
  shared_ptr<FakeBody> body(new FakeBody);
  if (box != nullptr) std::copy(box, box + 6, body->box);
  for (int i = 0; i < faceCount; ++i) {
    shared_ptr<FakeFace> face(new FakeFace);
    face->body = body;
    std::copy(body->box, body->box + 6, face->box);
    body->faces.push_back(face);
  }
  return body;
}

vek_long FakeFactory::CreateBlock(const double params[9], shared_ptr<IVEKTopolBody>& body) {
  ++blocksCreated;
  // The parameters are kept before the scripted failures, so refused blocks are recorded as well.
  blockParams.emplace_back(params, params + 9);
  if (createBlockResult != 0) return createBlockResult;
  if (createBlockNull) return 0;
  // The first three values are the middle of the base and the last three the sizes: x = 10 with
  // size 4 spans 8 to 12, while z starts at its value and only goes up. Values 3 to 5 do not
  // affect the box.
  const double b[6] = {params[0] - params[6] / 2, params[1] - params[7] / 2, params[2],
                       params[0] + params[6] / 2, params[1] + params[7] / 2, params[2] + params[8]};
  shared_ptr<FakeBody> block = MakeFakeBody(6, b);
  block->volume = params[6] * params[7] * params[8];
  body = block;
  return 0;
}
vek_long FakeFactory::GetInterface(boost::any& target) {
  return vek::QueryInterface<IVEKTopolBodyReadAhead>(this, target);
}
vek_long FakeFactory::ReadAhead(const vek_shared_array<vek_shared_array<char>>& records) {
  // One list of sizes is added per call, so tests can see how records were grouped without keeping
  // their bytes.
  std::vector<std::size_t> sizes;
  for (const vek_shared_array<char>& record : records) sizes.push_back(record.size());
  readAheadSizes.push_back(sizes);
  return 0;
}
vek_long FakeFactory::GetReadsApart(bool& apart) {
  apart = readsApart;
  return 0;
}
vek_long FakeFactory::RestoreBody(const vek_shared_array<char>& data, shared_ptr<IVEKTopolBody>& body) {
  ++restores;
  // Empty data is refused with 3, after the attempt was counted.
  if (data.size() == 0) return 3;
  // One face per byte, so a test chooses the number of faces by the length of the data: 5 bytes
  // restore a body with 5 faces.
  shared_ptr<FakeBody> restored = MakeFakeBody(static_cast<int>(data.size()));
  restored->bytes.assign(data.data(), data.data() + data.size());
  body = restored;
  return 0;
}
vek_long FakeFactory::GetBoxMarginFactor(double& factor) {
  // Without setsMargin the caller's factor stays as it was, though the call succeeds.
  if (setsMargin) factor = marginFactor;
  return 0;
}

vek_long FakeServices::GetTopolBodyFactory(shared_ptr<IVEKTopolBodyFactory>& f) {
  ++factoryRequests;
  if (getFactoryResult != 0) return getFactoryResult;
  f = factory;
  return 0;
}

ScopedFakeKernel::ScopedFakeKernel(bool withServices) {
  // Without services a null handle is installed, which lets tests see how code behaves when no
  // kernel is present.
  if (withServices) services.reset(new FakeServices);
  VEK_System::InstallProductDependentFunctions(services);
}

// Goes back to the default, not to what was installed before, so two of these objects should not
// overlap in lifetime.
ScopedFakeKernel::~ScopedFakeKernel() { VEK_System::RestoreDefaultProductDependentFunctions(); }

}  // namespace vek_test
