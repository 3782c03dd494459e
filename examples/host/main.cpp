// A host of the vek geometry library: loads a model (or makes a sample in code), wraps its
// kernel bodies as identified bodies, enumerates them into geometry records and prints what it got.
//
//   vek_host_example [MODEL.step|MODEL.brep]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <vek/exports.h>
#include <vek/system_helpers.h>
#include <vek/utils.h>
#include <vek/version.h>

// The library's handles are boost's; a host names them as it likes.
using boost::shared_ptr;

namespace {

// The model's kernel bodies: read from a STEP or BREP file, or a box and a cylinder made in code.
bool LoadKernelBodies(int argc, char** argv, std::vector<shared_ptr<IVEKTopolBody>>& bodies, std::string& name) {
  if (argc > 1) {
    name = argv[1];
    std::string error;
    if (VEK_System::LoadModel(name, bodies, error) != VEK_OK) {
      std::fprintf(stderr, "vek_host_example: %s\n", error.c_str());
      return false;
    }
    return true;
  }
  name = "sample (a box and a cylinder)";
  const double min[3] = {0, 0, 0};
  const double max[3] = {4, 2, 1};
  const double base[3] = {7, 1, 0};
  const double axis[3] = {0, 0, 1};
  bodies = {VEK_System::MakeBox(min, max), VEK_System::MakeCylinder(base, axis, 1.0, 3.0)};
  return true;
}

// One identified body per kernel body; the null GUID asks for a new one.
std::vector<shared_ptr<IVEKBody>> WrapBodies(const std::vector<shared_ptr<IVEKTopolBody>>& kernelBodies) {
  std::vector<shared_ptr<IVEKBody>> bodies;
  for (const shared_ptr<IVEKTopolBody>& kernelBody : kernelBodies) {
    const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(kernelBody, GUID());
    if (body) bodies.push_back(body);
  }
  return bodies;
}

// What the host does with its bodies: enumerates its solids as one union in the model's box (enlarged
// by a tenth on every side) and prints each geometry record with its faces and the faces of the
// input bodies linked with them. Returns false when the enumeration fails.
bool ProcessBodies(const std::vector<shared_ptr<IVEKBody>>& bodies) {
  double box[6] = {0, 0, 0, 0, 0, 0};
  std::vector<GUID> solids;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    shared_ptr<IVEKTopolBody> kernelBody;
    double b[6];
    int kind = 0;
    GUID id;
    if (bodies[i]->GetTopolBody(kernelBody) != VEK_OK || kernelBody->GetBox(b) != VEK_OK) return false;
    kernelBody->GetBodyKind(kind);
    bodies[i]->GetGUID(id);
    if (kind == eVEKBodySolid) solids.push_back(id);
    for (int k = 0; k < 3; ++k) {
      box[k] = i == 0 ? b[k] : std::min(box[k], b[k]);
      box[k + 3] = i == 0 ? b[k + 3] : std::max(box[k + 3], b[k + 3]);
    }
  }
  for (int k = 0; k < 3; ++k) {
    const double margin = 0.1 * (box[k + 3] - box[k]);
    box[k] -= margin;
    box[k + 3] += margin;
  }

  GroupInput group;  // kind 0: the union of its bodies
  group.bodyIds.assign(solids.begin(), solids.end());
  EnumerationInput input;
  input.primaryBodies.assign(bodies.begin(), bodies.end());
  input.groups.assign(&group, &group + 1);
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  db->SetEnumerationInput(input, box);
  const vek_long result = db->DoEnumGeometries(
      nullptr, [](vek_long) { return true; },
      [](const wchar_t* text) {
        if (std::wstring(text).find(L"Error") != std::wstring::npos)
          std::fprintf(stderr, "vek_host_example: %s", VEKWideToUtf8(text).c_str());
      },
      nullptr);
  if (result != VEK_OK) return false;

  vek_long count = 0;
  db->GetGeometryCount(count);
  long long total = 0;
  for (vek_long i = 0; i < count; ++i) {
    vek_shared_array<shared_ptr<IVEKBody>> recordBodies;
    vek_shared_array<vek_long> faces, linked;
    vek_long triangles = 0, linkedTriangles = 0, kind = 0;
    GUID id;
    double chord = 0.0;
    db->GetNextGeometry(recordBodies, faces, linked, triangles, linkedTriangles, kind, id, chord);
    total += triangles;
    std::printf("  record %ld: kind %ld, %zu bodies, %zu faces linked with %zu faces of the input, %ld triangles\n",
                static_cast<long>(i), static_cast<long>(kind), recordBodies.size(), faces.size(), linked.size(),
                static_cast<long>(triangles));
  }
  std::printf("enumerated: %ld records, %lld triangles\n", static_cast<long>(count), total);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  std::string name;
  if (!LoadKernelBodies(argc, argv, kernelBodies, name)) return 1;
  const std::vector<shared_ptr<IVEKBody>> bodies = WrapBodies(kernelBodies);
  std::printf("vek geometry %s, model %s: %zu bodies\n", VEK_GEOMETRY_VERSION, name.c_str(), bodies.size());
  if (!ProcessBodies(bodies)) {
    std::fprintf(stderr, "vek_host_example: a body could not be processed\n");
    return 1;
  }
  return 0;
}
