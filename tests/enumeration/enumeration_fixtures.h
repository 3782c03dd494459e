// A database with its enumeration input, and what an enumeration reports through its callbacks.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/database/database_fixtures.h"
#include "tests/support/real_bodies.h"

namespace vek_test {

class EnumerationFixture {
 public:
  shared_ptr<CGeometryDB> db = NewDatabase();
  std::vector<shared_ptr<IVEKBody>> primary, secondary, tertiary, query;
  std::vector<GroupInput> groups;
  std::vector<GUID> flagged;
  double box[6] = {-100, -100, -100, 100, 100, 100};

  std::vector<vek_long> progress;
  std::vector<std::wstring> messages;
  // Called for every progress value; may throw to stop the enumeration.
  std::function<void(vek_long)> onProgress;
  // Called for every message; may throw to stop the enumeration.
  std::function<void(const wchar_t*)> onMessage;

  // Wraps a kernel body with a new GUID and adds it to the primary bodies.
  shared_ptr<IVEKBody> AddPrimary(const shared_ptr<IVEKTopolBody>& kernelBody) {
    const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(kernelBody, guid_utils::CreateUUID());
    primary.push_back(body);
    return body;
  }

  void AddGroup(vek_long kind, const std::vector<shared_ptr<IVEKBody>>& bodies) {
    GroupInput group;
    std::vector<GUID> ids;
    for (const shared_ptr<IVEKBody>& body : bodies) ids.push_back(GuidOf(body));
    group.bodyIds = Array(ids);
    group.kind = kind;
    group.id = guid_utils::CreateUUID();
    groups.push_back(group);
  }

  // Stores the input and runs one enumeration; the callbacks' values of this run only are kept.
  vek_long Enumerate() {
    EnumerationInput input;
    input.primaryBodies = Array(primary);
    input.secondaryBodies = Array(secondary);
    input.tertiaryBodies = Array(tertiary);
    input.queryBodies = Array(query);
    input.groups = Array(groups);
    input.flaggedBodyIds = Array(flagged);
    db->SetEnumerationInput(input, box);
    progress.clear();
    messages.clear();
    return db->DoEnumGeometries(
        nullptr,
        [this](vek_long percent) {
          progress.push_back(percent);
          if (onProgress) onProgress(percent);
          return true;
        },
        [this](const wchar_t* text) {
          messages.push_back(text);
          if (onMessage) onMessage(text);
        },
        nullptr);
  }

  const CGeometryData& Record(std::size_t index) const { return *db->Parts().records.All().at(index); }

  // The kernel bodies of a record's result bodies.
  std::vector<shared_ptr<IVEKTopolBody>> KernelBodies(const CBodyList& bodies) const {
    std::vector<shared_ptr<IVEKTopolBody>> kernel;
    bodies.CollectTopolBodies(kernel, false);
    return kernel;
  }

  // The total area of a face entry's stored triangles.
  double TriangleArea(vek_long faceNumber) const {
    vek_shared_array<float> positions, normals, first, second;
    vek_long count = 0;
    if (db->GetFaceTessellation(faceNumber, positions, normals, first, second, count) != VEK_OK) return 0.0;
    double area = 0.0;
    for (vek_long t = 0; t < count; ++t) {
      const float* p = positions.data() + 9 * t;
      const double u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
      const double v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
      const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
    return area;
  }
};

}  // namespace vek_test
