// Opening and saving a database file of about a million triangles, against
// reading and copying the same file's bytes, measured side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/bench_timing.h"
#include "database/geometry_db.h"
#include "files/platform_files.h"
#include "vek/exports.h"

using vek_bench::Median;
using vek_bench::Seconds;

namespace {

// A kernel that only hands out bytes: opening must never ask it for a body.
struct ByteBody : IVEKTopolBody {
  // Every body carries the same 4096 characters. They need not be valid kernel data, because the
  // only reader here is CountingFactory, which ignores them.
  std::vector<char> bytes = std::vector<char>(4096, 'k');
  vek_long Copy(shared_ptr<IVEKTopolBody>&) override { return 3; }
  // All six values are zero, so each body reports an empty box at the origin whatever its bytes
  // are.
  vek_long GetBox(double box[6]) override {
    std::fill(box, box + 6, 0.0);
    return 0;
  }
  vek_long Boolean(vek_long, const vek_shared_array<shared_ptr<IVEKTopolBody>>&, vek_long&,
                   vek_shared_array<shared_ptr<IVEKTopolBody>>&) override {
    return 3;
  }
  vek_long GetMassProperties(double, boost::array<double, 4>&) override { return 3; }
  vek_long GetBodyKind(int& kind) override {
    kind = 1;
    return 0;
  }
  vek_long SaveToArray(vek_shared_array<char>& data) override {
    data.assign(bytes.begin(), bytes.end());
    return 0;
  }
  // Succeeds with an empty list, so a caller that walks the faces finds none; GetEdges does the
  // same.
  vek_long GetFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& faces) override {
    faces.resize(0);
    return 0;
  }
  vek_long CreateTessellator(shared_ptr<IVEKTopolTessellator>&) override { return 3; }
  vek_long GetEdges(vek_shared_array<shared_ptr<IVEKTopolEdge>>& edges) override {
    edges.resize(0);
    return 0;
  }
  vek_long IsSolid(bool& solid) override {
    solid = true;
    return 0;
  }
};

struct CountingFactory : IVEKTopolBodyFactory {
  int restores = 0;
  vek_long CreateBlock(const double*, shared_ptr<IVEKTopolBody>&) override { return 3; }
  // Counts the call and returns a new ByteBody without looking at the bytes, so a restore costs
  // almost nothing and shows up in the count rather than in the times.
  vek_long RestoreBody(const vek_shared_array<char>&, shared_ptr<IVEKTopolBody>& body) override {
    ++restores;
    body.reset(new ByteBody);
    return 0;
  }
  vek_long GetBoxMarginFactor(double&) override { return 0; }
};

struct Services : IVEKProductDependentFunctions {
  // One factory serves every request, so its count adds up over the whole program and main can
  // read it at the end.
  shared_ptr<CountingFactory> factory = shared_ptr<CountingFactory>(new CountingFactory);
  vek_long GetTopolBodyFactory(shared_ptr<IVEKTopolBodyFactory>& f) override {
    f = factory;
    return 0;
  }
};

// The plain copy that a save is measured against; `synced` flushes it to disk as a save does.
void CopyFile(const std::wstring& from, const std::wstring& to, bool synced) {
  const std::string target = vek::platform::ToUtf8(to);
  std::error_code error;
  // Each run copies to the same path again; without overwrite_existing every copy after the first
  // would fail.
  std::filesystem::copy_file(vek::platform::ToUtf8(from), target, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (!synced) return;
  // copy_file has already closed its own descriptors, so the file is opened again just to have one
  // for fsync.
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int main() {
  // Installed before the first database is made, so that bodies are restored through the counting
  // factory.
  const shared_ptr<Services> services(new Services);
  VEK_System::InstallProductDependentFunctions(services);

  const int bodies = 300;
  const int faces = 10000;
  // 10000 faces of 100 triangles give the million triangles.
  const int trianglesPerFace = 100;
  const std::wstring dir = vek::platform::TempDirectory();
  const std::wstring path = dir + L"vek-bench-database.vekdb";
  const std::wstring copyPath = dir + L"vek-bench-database-copy.vekdb";
  const std::wstring savePath = dir + L"vek-bench-database-saved.vekdb";

  {
    // Lives only in this block, so the timed runs below start from the file and not from this
    // database.
    const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
    shared_ptr<IVEKGeometryDatabaseConverter> converter;
    // The `any` holds the address of `converter`, through which GetInterface hands the interface
    // back.
    boost::any target = &converter;
    db->GetInterface(target);
    vek_shared_array<shared_ptr<IVEKBody>> list;
    list.resize(bodies);
    for (int i = 0; i < bodies; ++i)
      list[i] = VEK_Geometry::Instance(shared_ptr<IVEKTopolBody>(new ByteBody), guid_utils::null_guid());
    converter->SetPrimaryBodies(list);
    vek_shared_array<vek_long> numbers;
    numbers.resize(faces);
    for (int f = 0; f < faces; ++f) numbers[f] = f;
    converter->AddGeometry(vek_shared_array<GUID>(), list, list, 0, guid_utils::CreateUUID(), 0.01, 0, numbers);
    vek_shared_array<float> triangles;
    // 24 floats a triangle make 2400 a face, or 9600 bytes with 4-byte floats: about 96 MB over
    // all faces.
    triangles.resize(24 * static_cast<std::size_t>(trianglesPerFace));
    for (std::size_t i = 0; i < triangles.size(); ++i) triangles[i] = static_cast<float>(i);
    vek_shared_array<vek_long> links;
    links.resize(1);
    for (int f = 0; f < faces; ++f) {
      // Links the faces in a ring: face 0 to 1, and the last, 9999, back to 0.
      links[0] = (f + 1) % faces;
      // Faces go to the bodies in turn: face 301 belongs to body 1, and bodies 0 to 99 get 34
      // faces, the others 33.
      converter->AddFace(list[static_cast<std::size_t>(f % bodies)], shared_ptr<IVEKTopolFace>(), f + 1, f,
                         trianglesPerFace, f % 7, triangles, links);
    }
    if (db->SaveToFile(path.c_str()) != 0) {
      std::fprintf(stderr, "could not write the benchmark database\n");
      return 1;
    }
  }

  std::vector<double> read, open, copy, copySynced, save;
  std::size_t fileBytes = 0;
  // The measurements alternate within each run, so a slow spell of the machine touches them all;
  // with an odd count the median is a measured value.
  for (int run = 0; run < 15; ++run) {
    read.push_back(Seconds([&] {
      // Opened at its end so that tellg gives the size; allocating the buffer is part of the timed
      // read.
      std::ifstream in(vek::platform::ToUtf8(path), std::ios::binary | std::ios::ate);
      std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
      in.seekg(0);
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      fileBytes = bytes.size();
    }));
    // A new database for each run, made outside the timer, so that no open profits from an earlier
    // one.
    const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
    bool done = false;
    open.push_back(Seconds([&] { db->OpenDatabaseFile(path.c_str(), done); }));
    if (!done) {
      std::fprintf(stderr, "could not open the benchmark database\n");
      return 1;
    }
    // Saves to a path of its own, which leaves the file that later runs read and copy unchanged.
    save.push_back(Seconds([&] { db->SaveToFile(savePath.c_str()); }));
    copy.push_back(Seconds([&] { CopyFile(path, copyPath, false); }));
    copySynced.push_back(Seconds([&] { CopyFile(path, copyPath, true); }));
  }

  std::printf("database file: %.1f MB, %d bodies, %d faces, %d triangles\n", static_cast<double>(fileBytes) / 1e6,
              bodies, faces, faces * trianglesPerFace);
  // The count also covers set-up and saves, so zero means that no open restored a body.
  std::printf("kernel bodies built while opening: %d\n", services->factory->restores);
  // Divides the two medians; it is not the median of the ratios of single runs.
  std::printf("open  %.4f s   read bytes %.4f s   ratio %.2f (goal <= 2)\n", Median(open), Median(read),
              Median(open) / Median(read));
  // Saving is durable by design: the new file is flushed to disk before it replaces the old one. So the
  // measure of a save is a copy that is flushed as well; the plain copy is shown for reference.
  std::printf("save  %.4f s   copy file flushed to disk %.4f s   ratio %.2f (goal <= 1.2)\n", Median(save),
              Median(copySynced), Median(save) / Median(copySynced));
  std::printf("save  %.4f s   copy file, not flushed     %.4f s   ratio %.2f (for reference)\n", Median(save),
              Median(copy), Median(save) / Median(copy));
  for (const auto& p : {path, copyPath, savePath}) vek::platform::RemoveFile(p);
  VEK_System::RestoreDefaultProductDependentFunctions();
  return 0;
}
