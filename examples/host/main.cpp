// A host of the vek geometry library: loads a model (or makes a sample in code), wraps its
// kernel bodies as identified bodies, processes them and prints what it got.
//
//   vek_host_example [MODEL.step|MODEL.brep]
#include <cstdio>
#include <string>
#include <vector>

#include <vek/exports.h>
#include <vek/system_helpers.h>
#include <vek/utils.h>
#include <vek/version.h>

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

// What the host does with its bodies: tessellates each one face by face for display and prints
// its faces and triangles. Returns false when a body could not be tessellated.
bool ProcessBodies(const std::vector<shared_ptr<IVEKBody>>& bodies) {
  long long total = 0;
  for (const shared_ptr<IVEKBody>& body : bodies) {
    GUID id;
    shared_ptr<IVEKTopolBody> kernelBody;
    if (body->GetGUID(id) != VEK_OK || body->GetTopolBody(kernelBody) != VEK_OK) return false;
    shared_ptr<IVEKBodyTesselator> tesselator;
    VEKTesselatorUtils::GetBodyTesselator(tesselator);
    tesselator->AddBody(kernelBody);
    CBodyTesselation faces;
    if (tesselator->TessellateToFaces(&faces) != VEK_OK) return false;
    long long triangles = 0;
    for (const FaceTriangles* face : faces.faces) triangles += face->vertexCount / 3;
    total += triangles;
    std::printf("  body %s: %zu faces, %lld triangles\n", VEKWideToUtf8(guid_utils::ToString(id)).c_str(),
                faces.faces.size(), triangles);
  }
  std::printf("tessellated: %lld triangles\n", total);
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
