// Databases, temporary paths and bodies for the database tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "database/geometry_db.h"
#include "files/platform_files.h"
#include "tests/support/fake_kernel.h"
#include "tests/support/temp_folder.h"
#include "vek/exports.h"

namespace vek_test {

inline shared_ptr<CGeometryDB> NewDatabase() {
  // The cast is unchecked: it relies on VEK_Geometry::Instance() creating a CGeometryDB, and gives
  // the tests access to Parts().
  return boost::static_pointer_cast<CGeometryDB>(VEK_Geometry::Instance());
}

// The backing file's descriptor, or -1 without one.
inline int BackingDescriptor(CGeometryDB& db) {
  // The descriptor stays owned by the backing file, so a caller may use it but must not close it.
  vek::platform::SharedFile* file = db.Parts().faces.Backing().File();
  return file != nullptr ? file->Descriptor() : -1;
}

inline GUID Id(std::uint32_t n) {
  // Only the first field varies, so tests can read n back as Data1. The fixed rest keeps even
  // Id(0) apart from the all-zero GUID.
  GUID id = {n, 0xBEEF, 0xCAFE, {9, 8, 7, 6, 5, 4, 3, 2}};
  return id;
}

inline GUID GuidOf(const shared_ptr<IVEKBody>& body) {
  GUID id;
  body->GetGUID(id);
  return id;
}

// A braced list gives the compiler nothing to deduce T from, so such calls name it, as in
// Array<GUID>({Id(1)}).
template <class T>
vek_shared_array<T> Array(const std::vector<T>& values) {
  vek_shared_array<T> out;
  out.assign(values.begin(), values.end());
  return out;
}

// The way back from Array, for comparing contents with the operators of std::vector.
template <class T>
std::vector<T> Vector(const vek_shared_array<T>& values) {
  return std::vector<T>(values.begin(), values.end());
}

// The temporary folder of the module (TMPDIR) set to another one while the object lives.
class TempDirectoryScope {
 public:
  explicit TempDirectoryScope(const std::string& path) {
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (old != nullptr) saved_ = old;
    hadValue_ = old != nullptr;
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~TempDirectoryScope() {
    // An unset variable is not the same as an empty one, so it is removed again instead of being
    // set to an empty text.
    if (hadValue_) {
      ::setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // A copy would restore the variable a second time, possibly in the middle of another scope.
  TempDirectoryScope(const TempDirectoryScope&) = delete;
  TempDirectoryScope& operator=(const TempDirectoryScope&) = delete;

 private:
  std::string saved_;
  bool hadValue_ = false;
};

// A path in the temporary folder that is removed when the object goes.
class TempPath {
 public:
  explicit TempPath(const std::wstring& suffix = L".vekdb") {
    static int counter = 0;
    // Only makes up a name and creates no file. The process id separates test programs running at
    // once, the counter the paths within one program.
    path_ = vek::platform::TempDirectory() + L"vek-test-" + std::to_wstring(::getpid()) + L"-" +
            std::to_wstring(counter++) + suffix;
  }
  ~TempPath() { vek::platform::RemoveFile(path_); }
  const wchar_t* c_str() const { return path_.c_str(); }
  const std::wstring& str() const { return path_; }

 private:
  std::wstring path_;
};

inline std::string ReadBytes(const std::wstring& path) {
  // A file that cannot be opened reads as an empty string, so callers check the result of the save
  // first.
  std::ifstream in(vek::platform::ToUtf8(path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::wstring& path, const std::string& bytes) {
  // Truncation matters when a longer file is overwritten: its old tail would otherwise stay behind
  // the new bytes.
  std::ofstream out(vek::platform::ToUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool FileExists(const std::wstring& path) {
  std::ifstream in(vek::platform::ToUtf8(path));
  return in.good();
}

// Triangle data in the block layout: positions, normals, then each triangle's two axes.
inline std::vector<float> TriangleData(int triangles, float offset) {
  // Three corners with three floats each for position and normal make 18, and two axes of three
  // floats make 6: 24 floats or 96 bytes per triangle.
  std::vector<float> data(24 * static_cast<std::size_t>(triangles));
  // Steps of 0.5 are exact in a float at these sizes, so values can be compared for equality.
  // TriangleData(1, 9.0f) runs from 9 to 20.5.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = offset + static_cast<float>(i) * 0.5f;
  return data;
}

}  // namespace vek_test
