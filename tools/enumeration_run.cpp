#include "tools/enumeration_run.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "database/database_door.h"
#include "files/platform_files.h"
#include "files/shared_file.h"
#include "object_model/boost_names.h"
#include "tools/command_line.h"
#include "tools/file_checks.h"
#include "vek/exports.h"
#include "vek/utils.h"

namespace vekgeom {

namespace {

// A copy of the database file at `path` in an unnamed file of the temporary folder; false with a
// one-line `error` when the file cannot be read or the copy cannot be written.
bool CopyToTemporary(const std::string& path, boost::shared_ptr<vek::platform::SharedFile>& copy, std::string& error) {
  const std::string why = WhyNotReadable(path);
  const int source = why.empty() ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (source < 0) {
    error = DatabaseReadError(path, VEK_NOT_AVAILABLE);
    return false;
  }
  int failure = 0;
  copy = vek::platform::SharedFile::CreateTemporary(vek::platform::TempDirectory(), failure);
  struct stat status;
  if (copy && ::fstat(source, &status) != 0) failure = errno;
  for (off_t done = 0; copy && failure == 0 && done < status.st_size;) {
    const ssize_t sent = ::sendfile(copy->Descriptor(), source, &done, static_cast<std::size_t>(status.st_size - done));
    if (sent < 0 && errno != EINTR) failure = errno;
    if (sent == 0) break;  // the file was cut short meanwhile: its copy is read as it is
  }
  ::close(source);
  if (!copy || failure != 0) {
    error = "cannot copy " + Quoted(path) + " into the temporary folder " +
            Quoted(VEKWideToUtf8(vek::platform::TempDirectory())) + ": " + SystemReason(failure);
    copy.reset();
    return false;
  }
  return true;
}

}  // namespace

EnumerationRun::EnumerationRun(bool showProgress)
    : db(VEK_Geometry::Instance()), showProgress_(showProgress), lapStart_(std::chrono::steady_clock::now()) {}

bool EnumerationRun::Open(const std::string& path, bool onlyRead, std::string& error) {
  boost::shared_ptr<vek::platform::SharedFile> copy;
  if (onlyRead && !CopyToTemporary(path, copy, error)) return false;
  // The database opens its own handle of the copy, which lives as long as the database holds it.
  const std::string opened = copy ? "/proc/self/fd/" + std::to_string(copy->Descriptor()) : path;
  bool done = false;
  const vek_long result = db->OpenDatabaseFile(WidePath(opened).c_str(), done);
  if (result == VEK_OK && done) return true;
  error = DatabaseReadError(path, result == VEK_OK ? VEK_NOT_AVAILABLE : result);
  return false;
}

bool EnumerationRun::Enumerate(const ModelBodies& model, const std::vector<GroupSpec>& groups, const vek::Box& domain,
                               std::string& error) {
  const EnumerationInput input = MakeEnumerationInput(model.bodies, groups);
  db->SetEnumerationInput(input, domain.MinMax().data());

  rebuilt.clear();
  facesStarted_ = false;
  if (showProgress_) progress_.Stage("building geometry records");
  vek::DatabaseDoor door(*db);
  if (!door.IsOpen()) {
    error = "the database is not this library's";
    return false;
  }
  Events events(*this);
  const vek_long result = door.Enumerate(events);
  progress_.Finish();
  Lap(facesStarted_ ? "face data" : "build records");
  if (result == VEK_OK) return true;
  error = ResultError("the enumeration failed", result);
  // The triangles go to a backing file in the temporary folder: a folder that takes no file is the likely cause.
  const std::string temporary = VEKWideToUtf8(vek::platform::TempDirectory());
  const std::string why = WhyNotWritable(temporary + "vekgeom-probe");
  if (!why.empty()) error += "; the temporary folder takes no file: " + why;
  return false;
}

void EnumerationRun::Events::Progress(vek_long percent) {
  if (run_.showProgress_) run_.progress_.Update(percent);
}

void EnumerationRun::Events::Message(const wchar_t* text) {
  run_.messages.push_back(VEKWideToUtf8(text != nullptr ? text : L""));
}

// The records' bodies are built one group after another: the bar moves by group.
void EnumerationRun::Events::RecordBuilt(vek_long index, vek_long groupCount) {
  if (run_.showProgress_ && groupCount > 0) run_.progress_.Update((index + 1) * 100 / groupCount);
}

void EnumerationRun::Events::FaceDataStarted(vek_long index) {
  if (!run_.facesStarted_) run_.Lap("build records");
  run_.facesStarted_ = true;
  run_.rebuilt.insert(static_cast<std::size_t>(index));
  if (run_.showProgress_) run_.progress_.Stage("face data of record " + std::to_string(index));
}

bool EnumerationRun::Save(const std::string& path, std::string& error) {
  vek::DatabaseDoor door(*db);
  int systemError = 0;
  const vek_long result = door.IsOpen() ? door.Save(WidePath(OutputTarget(path)), systemError) : VEK_INVALID_ARGUMENT;
  Lap("save");
  if (result == VEK_OK) return true;
  std::string why = WhyNotWritable(path);
  if (why.empty() && systemError != 0) why = SystemReason(systemError);
  error = ResultError("cannot save " + Quoted(path), result, why.empty() ? nullptr : why.c_str());
  return false;
}

std::size_t EnumerationRun::GeometryCount() const {
  vek_long count = 0;
  db->GetGeometryCount(count);
  return static_cast<std::size_t>(count);
}

void EnumerationRun::Lap(const std::string& name) {
  const auto now = std::chrono::steady_clock::now();
  timings[name] = std::chrono::duration<double>(now - lapStart_).count();
  lapStart_ = now;
}

nlohmann::ordered_json SecondsToJson(const nlohmann::ordered_json& timings) {
  nlohmann::ordered_json seconds = nlohmann::ordered_json::object();
  for (const auto& item : timings.items()) seconds[JsonKey(item.key())] = item.value();
  return seconds;
}

}  // namespace vekgeom
