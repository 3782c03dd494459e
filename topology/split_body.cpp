// Cutting a solid in two at the mid-plane between its extreme planar faces across a direction.
#include <algorithm>
#include <cmath>
#include <limits>

#include "bodies/body_geometry.h"
#include "object_model/boost_names.h"
#include "topology/topol_utils.h"
#include "topology/vector3.h"
#include "utils/tolerances.h"

using vek::topology::Vector3;

namespace {

// Components of directions and normals that count as zero lie strictly inside ±kZero.
constexpr double kZero = 1e-10;

// NaN fails both comparisons and so never counts as near zero, which is why SplitBody tests
// AllFinite first.
bool IsNearZero(const double v[3]) {
  return std::all_of(v, v + 3, [](double c) { return c > -kZero && c < kZero; });
}

bool AllFinite(const double v[3]) {
  return std::all_of(v, v + 3, [](double c) { return std::isfinite(c); });
}

// The unit vector of a finite direction, scaled first so that huge components cannot overflow.
Vector3 UnitDirection(const double direction[3]) {
  // The direction must not be zero, which SplitBody ensures, because the scale is 1 / largest.
  // Squaring the components of (0, 3e200, 4e200) would overflow a double; scaled they are (0,
  // 0.75, 1), which normalises to (0, 0.6, 0.8).
  double largest = 0.0;
  for (int i = 0; i < 3; ++i) largest = std::max(largest, std::fabs(direction[i]));
  return vek::topology::UnitOrZero(Vector3::From(direction) * (1.0 / largest));
}

// The offsets along d of the body's planar faces across d: the smallest and largest.
struct PlaneRange {
  // The limits start inverted so that the first offset replaces both: an offset of 3 gives low =
  // high = 3.
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool found = false;
};

// Null faces and faces without a surface are skipped, but a failing kernel call ends the search,
// so the range is complete only on VEK_OK.
vek_long FindPlaneRange(const shared_ptr<IVEKTopolBody>& body, const Vector3& d, PlaneRange& range) {
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  vek_long result = body->GetFaces(faces);
  if (result != VEK_OK) return result;
  double axis[3];
  d.CopyTo(axis);
  for (const shared_ptr<IVEKTopolFace>& face : faces) {
    if (!face) continue;
    shared_ptr<IVEKTopolSurface> surface;
    result = face->GetSurface(surface);
    if (result != VEK_OK) return result;
    if (!surface) continue;
    double normal[3] = {0.0, 0.0, 0.0};
    double point[3] = {0.0, 0.0, 0.0};
    result = surface->GetPlane(normal, point);
    if (result != VEK_OK) return result;
    // Surfaces that are not planes leave the normal at zero.
    if (IsNearZero(normal) || !CVEKTopolUtils::IsParallel(axis, normal)) continue;
    const Vector3 n = Vector3::From(normal);
    // A normal may point along d or against it; the factor Dot(n, d) cancels the sign. With d =
    // (0, 0, 1), a face at z = 10 with normal (0, 0, -1) gives -10 * -1 = 10.
    const double offset = Dot(Vector3::From(point), n) * Dot(n, d);
    range.low = std::min(range.low, offset);
    range.high = std::max(range.high, offset);
    range.found = true;
  }
  return VEK_OK;
}

// A null block despite a success code becomes VEK_NOT_AVAILABLE, so VEK_OK guarantees the caller a
// block.
vek_long MakeBlock(const shared_ptr<IVEKTopolBodyFactory>& factory, const Vector3& base, const Vector3& axis,
                   double size, double thickness, shared_ptr<IVEKTopolBody>& block) {
  double params[9] = {0, 0, 0, 0, 0, 0, size, size, thickness};
  base.CopyTo(params);
  axis.CopyTo(params + 3);
  const vek_long result = factory->CreateBlock(params, block);
  if (result != VEK_OK) return result;
  return block ? VEK_OK : VEK_NOT_AVAILABLE;
}

vek_long CopyBody(const shared_ptr<IVEKTopolBody>& body, shared_ptr<IVEKTopolBody>& copy) {
  const vek_long result = body->Copy(copy);
  if (result != VEK_OK) return result;
  return copy ? VEK_OK : VEK_NOT_AVAILABLE;
}

}  // namespace

// The first non-zero pair sets the ratio that the later pairs must match. (1, 0, 0) and (-1, 0, 0)
// pass with ratio -1; (0.6, 0.8, 0) and (0.8, 0.6, 0) fail, with 1.33 against 0.75. Two zero
// vectors pass, so callers rule those out themselves.
bool CVEKTopolUtils::IsParallel(const double a[3], const double b[3]) {
  bool haveReference = false;
  double reference = 0.0;
  for (int i = 0; i < 3; ++i) {
    if (a[i] == 0.0) {
      if (b[i] != 0.0) return false;
      continue;
    }
    if (b[i] == 0.0) return false;
    const double ratio = b[i] / a[i];
    if (!haveReference) {
      reference = ratio;
      haveReference = true;
    } else if (std::fabs(ratio - reference) > vek::kGeometryTolerance) {
      return false;
    }
  }
  return true;
}

vek_long CVEKTopolUtils::CutWithBlock(const shared_ptr<IVEKTopolBody>& body, const shared_ptr<IVEKTopolBody>& block,
                                      shared_ptr<IVEKTopolBody>& result) {
  vek_shared_array<shared_ptr<IVEKTopolBody>> tools;
  tools.resize(1);
  tools[0] = block;
  vek_long error = 0;
  vek_shared_array<shared_ptr<IVEKTopolBody>> pieces;
  const vek_long code = body->Boolean(eVEKBooleanSubtract, tools, error, pieces);
  if (code != VEK_OK) return code;
  // A side that falls apart cannot be handed back as one body: dropping pieces would lose material.
  if (error != 0 || pieces.size() != 1 || !pieces[0]) return VEK_NOT_AVAILABLE;
  result = pieces[0];
  return VEK_OK;
}

vek_long CVEKTopolUtils::SplitBody(const shared_ptr<IVEKTopolBody>& body, const double direction[3],
                                   const shared_ptr<IVEKTopolBodyFactory>& factory, shared_ptr<IVEKTopolBody>& first,
                                   shared_ptr<IVEKTopolBody>& second) {
  if (!body || !factory || direction == nullptr || !AllFinite(direction)) return VEK_INVALID_ARGUMENT;
  if (IsNearZero(direction)) return VEK_NOT_AVAILABLE;
  const Vector3 d = UnitDirection(direction);

  bool solid = false;
  vek_long result = body->IsSolid(solid);
  if (result != VEK_OK) return result;
  if (!solid) return VEK_NOT_AVAILABLE;

  PlaneRange range;
  result = FindPlaneRange(body, d, range);
  if (result != VEK_OK) return result;
  // Planar faces that all share one offset leave no thickness to halve. The found flag is needed
  // too, since an empty range gives -infinity here, not 0.
  if (!range.found || range.high - range.low == 0.0) return VEK_NOT_AVAILABLE;
  const double thickness = range.high - range.low;

  vek::Box box;
  result = vek::GetKernelBox(*body, box);
  if (result != VEK_OK) return result;
  const Vector3 low = Vector3::From(box.min.data());
  const Vector3 high = Vector3::From(box.max.data());
  const double diagonal = Length(high - low);
  // For d = (0, 0, 1), planar faces at z = 0 and 10 and a box from z = 0 to 14, the centre at z =
  // 7 moves back by 7 - 5 = 2 to z = 5.
  const Vector3 centre = (low + high) * 0.5;
  // The box centre moved along d onto the mid-plane.
  const Vector3 midPoint = centre - d * (Dot(centre, d) - (range.high + range.low) / 2.0);

  // Each block starts at the mid-plane and reaches past the body on its side.
  shared_ptr<IVEKTopolBody> firstBlock;
  shared_ptr<IVEKTopolBody> secondBlock;
  result = MakeBlock(factory, midPoint, d, diagonal, thickness, firstBlock);
  if (result != VEK_OK) return result;
  result = MakeBlock(factory, midPoint, -d, diagonal, thickness, secondBlock);
  if (result != VEK_OK) return result;

  // Both cuts start from the whole solid, so each gets its own copy and the caller's body is never
  // the one being cut.
  shared_ptr<IVEKTopolBody> firstCopy;
  shared_ptr<IVEKTopolBody> secondCopy;
  result = CopyBody(body, firstCopy);
  if (result != VEK_OK) return result;
  result = CopyBody(body, secondCopy);
  if (result != VEK_OK) return result;

  // The first block lies on the +d side, so subtracting it leaves the -d part in `first`; `second`
  // receives the +d part.
  result = CutWithBlock(firstCopy, firstBlock, first);
  if (result != VEK_OK) return result;
  // If this cut fails, `first` is already set, so callers must go by the returned code.
  return CutWithBlock(secondCopy, secondBlock, second);
}
