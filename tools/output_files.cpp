#include "tools/output_files.h"

#include <cerrno>

#include "files/file_io.h"
#include "files/platform_files.h"
#include "files/replacement_file.h"
#include "tools/command_line.h"
#include "tools/file_checks.h"

namespace vekgeom {

struct OutputFiles::File {
  explicit File(const std::string& name) : path(name) {}

  std::string path;  // as the command was given it, for messages
  vek::platform::ReplacementFile content;
  std::unique_ptr<vek::platform::FileWriteBuffer> buffer;
  std::unique_ptr<std::ostream> stream;
};

namespace {

// The stream of a file that could not be started: it fails every write.
std::ostream& NoStream() {
  static std::ostream none(nullptr);
  none.setstate(std::ios::badbit);
  return none;
}

}  // namespace

OutputFiles::OutputFiles() = default;
OutputFiles::~OutputFiles() = default;

bool OutputFiles::Failed(const File& file, int error) {
  if (!error_.empty()) return false;
  // A target that became a device or pipe since the command began says so, not "invalid argument".
  const std::string kind = WhyNotReplaceable(file.path);
  error_ = "cannot write " + Quoted(file.path) + ": " + (kind.empty() ? SystemReason(error) : kind);
  return false;
}

int OutputFiles::Start(const std::string& path) {
  if (!error_.empty()) return -1;
  files_.emplace_back(new File(path));
  File& file = *files_.back();
  const std::string kind = WhyNotReplaceable(path);
  if (!kind.empty()) {
    error_ = "cannot write " + Quoted(path) + ": " + kind;
    return -1;
  }
  int error = 0;
  // A symbolic link stays, and the file it leads to takes the new content.
  if (!file.content.Begin(vek::platform::FromUtf8(OutputTarget(path)), error)) {
    Failed(file, error);
    return -1;
  }
  file.buffer.reset(new vek::platform::FileWriteBuffer(file.content.Descriptor()));
  file.stream.reset(new std::ostream(file.buffer.get()));
  return static_cast<int>(files_.size() - 1);
}

std::ostream& OutputFiles::Stream(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size() || !files_[file]->stream) return NoStream();
  return *files_[file]->stream;
}

bool OutputFiles::Write(int file, const void* data, std::size_t size) {
  std::ostream& out = Stream(file);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return out.good();
}

bool OutputFiles::Flush() {
  if (!error_.empty()) return false;
  for (const std::unique_ptr<File>& file : files_) {
    file->stream->flush();
    int error = 0;
    if (!file->buffer->Finish(error)) return Failed(*file, error);
    if (!*file->stream) return Failed(*file, EIO);
  }
  return true;
}

bool OutputFiles::Commit() {
  // Every file whole before any takes its place.
  if (!Flush()) return false;
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
    int error = 0;
    if (!(*file)->content.Commit(error)) return Failed(**file, error);
  }
  return true;
}

std::vector<std::string> OutputFiles::Paths() const {
  std::vector<std::string> paths;
  for (const std::unique_ptr<File>& file : files_) paths.push_back(file->path);
  return paths;
}

}  // namespace vekgeom
