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

// Creates a new, empty, uniquely named file "<directory><prefix>XXXXXX" atomically.
bool CreateTempFile(const std::wstring& directory, const std::wstring& prefix, std::wstring& name, int& error);

// Creates the file or truncates it to nothing.
bool CreateEmptyFile(const std::wstring& path, int& error);

// Copies `from` over `to` (created or truncated).
bool CopyFileOverwrite(const std::wstring& from, const std::wstring& to, int& error);

// Flushes a file's content to disk.
bool SyncFile(const std::wstring& path, int& error);

// Renames `from` over `to` in one step, then flushes the folder entry.
bool ReplaceFile(const std::wstring& from, const std::wstring& to, int& error);

// Gives `path` the permissions of `reference`, or the default ones for a new file when
// `reference` does not exist.
void CopyPermissions(const std::wstring& reference, const std::wstring& path);

// Removes a file; false when it could not be removed.
bool RemoveFile(const std::wstring& path);

// Whether two paths name the same existing file (same device and inode).
bool IsSameFile(const std::wstring& a, const std::wstring& b);

// The folder part of a path ("." for a bare name), ending with a slash.
std::wstring DirectoryOf(const std::wstring& path);

}  // namespace platform
}  // namespace vek
