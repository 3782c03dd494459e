// Ready-made triangles drawn next to tessellated bodies: a cutting plane and box sides.
#include "object_model/boost_names.h"
#include "tessellation/buffers.h"
#include "tessellation/tess_data.h"
#include "utils/box.h"
#include "vek/exports.h"

namespace {

// Vertex and normal blocks of `vertexCount` vertices each; false (nothing kept) when either fails.
bool AllocatePair(int vertexCount, float*& vertices, float*& normals) {
  const std::size_t bytes = static_cast<std::size_t>(vertexCount) * 3 * sizeof(float);
  vertices = static_cast<float*>(vek::tess::AllocateBlock(bytes));
  normals = static_cast<float*>(vek::tess::AllocateBlock(bytes));
  if (vertices != nullptr && normals != nullptr) return true;
  vek::tess::FreeBlock(vertices);
  vek::tess::FreeBlock(normals);
  vertices = nullptr;
  normals = nullptr;
  return false;
}

// Box corners: the minimum or the maximum on each axis.
enum End { kMin, kMax };
struct Corner {
  End x;
  End y;
  End z;
};

// Per side: the four corners counter-clockwise around the outward normal, and the normal.
struct BoxSide {
  Corner corners[4];
  float normal[3];
};

constexpr BoxSide kBoxSides[6] = {
    {{{kMin, kMax, kMin}, {kMin, kMin, kMin}, {kMin, kMin, kMax}, {kMin, kMax, kMax}}, {-1, 0, 0}},
    {{{kMax, kMin, kMin}, {kMax, kMax, kMin}, {kMax, kMax, kMax}, {kMax, kMin, kMax}}, {1, 0, 0}},
    {{{kMin, kMin, kMin}, {kMax, kMin, kMin}, {kMax, kMin, kMax}, {kMin, kMin, kMax}}, {0, -1, 0}},
    {{{kMax, kMax, kMin}, {kMin, kMax, kMin}, {kMin, kMax, kMax}, {kMax, kMax, kMax}}, {0, 1, 0}},
    {{{kMax, kMin, kMin}, {kMin, kMin, kMin}, {kMin, kMax, kMin}, {kMax, kMax, kMin}}, {0, 0, -1}},
    {{{kMax, kMin, kMax}, {kMax, kMax, kMax}, {kMin, kMax, kMax}, {kMin, kMin, kMax}}, {0, 0, 1}},
};

double Coordinate(const vek::Box& box, End end, int axis) { return end == kMax ? box.max[axis] : box.min[axis]; }

}  // namespace

bool VEKTesselatorUtils::CreateCutTriangle(double* const centre, double* const direction, double* const normal,
                                           shared_ptr<IVEKTessData>& data, double size) {
  CTessData* target = dynamic_cast<CTessData*>(data.get());
  if (target == nullptr || centre == nullptr || direction == nullptr || normal == nullptr) return false;
  const double* c = centre;
  const double* d = direction;
  const double* n = normal;
  const double e[3] = {d[1] * n[2] - d[2] * n[1], d[2] * n[0] - d[0] * n[2], d[0] * n[1] - d[1] * n[0]};
  float* vertices = nullptr;
  float* normals = nullptr;
  if (!AllocatePair(3, vertices, normals)) return false;
  // The scale is computed in double precision and kept as a float.
  const float k = static_cast<float>(1000.0 * size);
  for (int i = 0; i < 3; ++i) {
    vertices[i] = static_cast<float>(c[i] + k * d[i]);
    vertices[3 + i] = static_cast<float>(c[i] + k * e[i]);
    vertices[6 + i] = static_cast<float>(c[i] - k * (d[i] + e[i]));
  }
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < 3; ++i) normals[3 * v + i] = static_cast<float>(n[i]);
  target->ReplaceTriangles(vertices, normals, 3, 9);
  return true;
}

void VEKTesselatorUtils::CreateBoxSideTriangles(double* const box, int side, shared_ptr<IVEKTessData>& data) {
  CTessData* target = dynamic_cast<CTessData*>(data.get());
  if (target == nullptr || box == nullptr || side < 0 || side > 5) return;
  float* vertices = nullptr;
  float* normals = nullptr;
  if (!AllocatePair(6, vertices, normals)) return;
  // The box array is min x, max x, min y, max y, min z, max z.
  const vek::Box corners = vek::Box::FromInterleaved(box);
  const BoxSide& s = kBoxSides[side];
  // Two triangles: c0 c1 c2 and c2 c3 c0.
  const int order[6] = {0, 1, 2, 2, 3, 0};
  for (int v = 0; v < 6; ++v) {
    const Corner& corner = s.corners[order[v]];
    vertices[3 * v] = static_cast<float>(Coordinate(corners, corner.x, 0));
    vertices[3 * v + 1] = static_cast<float>(Coordinate(corners, corner.y, 1));
    vertices[3 * v + 2] = static_cast<float>(Coordinate(corners, corner.z, 2));
    for (int i = 0; i < 3; ++i) normals[3 * v + i] = s.normal[i];
  }
  target->ReplaceTriangles(vertices, normals, 6, 18);
}
