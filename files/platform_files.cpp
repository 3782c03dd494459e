// Paths, the temporary folder and removal: the POSIX forms of the Windows calls.
#include "files/platform_files.h"

#include "vek/utils.h"

#include <cstdlib>

#include <unistd.h>

namespace vek {
namespace platform {

std::string ToUtf8(const std::wstring& text) { return VEKWideToUtf8(text); }

std::wstring FromUtf8(const std::string& text) { return VEKUtf8ToWide(text); }

std::wstring TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return FromUtf8(path);
}

bool RemoveFile(const std::wstring& path) { return ::unlink(ToUtf8(path).c_str()) == 0; }

std::wstring DirectoryOf(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos) return L"./";
  return path.substr(0, slash + 1);
}

}  // namespace platform
}  // namespace vek
