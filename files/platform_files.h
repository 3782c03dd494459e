// The file-system calls of the module, mapped to POSIX.
#pragma once

#include <string>

namespace vek {
namespace platform {

// Wide paths are converted to UTF-8 for the file system.
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

// The temporary directory (TMPDIR, else /tmp), ending with a slash.
std::wstring TempDirectory();

// Removes a file; false when it could not be removed.
bool RemoveFile(const std::wstring& path);

// The folder part of a path ("." for a bare name), ending with a slash.
std::wstring DirectoryOf(const std::wstring& path);

}  // namespace platform
}  // namespace vek
