#include "database/database_file.h"

#include <cstring>

#include "database/database_archive.h"
#include "database/shared_sections.h"
#include "files/file_io.h"
#include "files/replacement_file.h"
#include "files/shared_file.h"
#include "object_model/module_log.h"

namespace vek {

namespace {

// "vek_db" in UTF-16LE with its terminating zero.
const char kMagic[14] = {'v', 0, 'e', 0, 'k', 0, '_', 0, 'd', 0, 'b', 0, 0, 0};

// Returns the file's version.
vek_long Header(DatabaseArchive& archive) {
  if (archive.Reading()) {
    // Bytes that do not start like a database file are not read as one.
    char magic[sizeof(kMagic)];
    archive.In().read(magic, sizeof(magic));
    if (archive.In().gcount() != static_cast<std::streamsize>(sizeof(magic))) throw eVEKStreamNotGood;
    if (std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) throw eVEKStreamNotGood;
  } else {
    archive.Out().write(kMagic, sizeof(kMagic));
  }
  return archive.Version();
}

void SerializeBodyGroups(DatabaseArchive& archive, std::vector<set_guid>& groups) {
  if (archive.Reading()) groups.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(groups.size());
  archive.Count(count, 4);
  if (archive.Reading()) groups.resize(static_cast<std::size_t>(count));
  for (set_guid& group : groups) archive.GuidSet(group);
}

// The result of a file that cannot be opened: 11 for one that is no regular file, else 3.
vek_long OpenFailure(int error) { return error == EINVAL ? VEK_INVALID_ARGUMENT : VEK_NOT_AVAILABLE; }

std::int64_t FileSize(std::istream& in) {
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.seekg(0);
  return end == std::streampos(-1) ? -1 : static_cast<std::int64_t>(end);
}

}  // namespace

void SerializeDatabase(DatabaseArchive& archive, DatabaseParts& parts) {
  BodyMap bodies;
  EnumeratedModel& model = parts.model;
  const vek_long version = Header(archive);
  if (archive.Reading()) parts.fileVersion = version;
  SerializeBodyGroups(archive, model.bodyGroups);
  parts.registry.Serialize(archive, bodies);
  // The domain box: minimum x, y, z, then maximum x, y, z.
  for (double& value : model.box.min) archive.Double(value);
  for (double& value : model.box.max) archive.Double(value);
  archive.GuidSet(model.flaggedBodyIds);
  parts.keys.Serialize(archive);
  SerializeBodyList(archive, model.primaryBodies, bodies);
  SerializeBodyList(archive, model.secondaryBodies, bodies);
  SerializeBodyList(archive, model.tertiaryBodies, bodies);
  parts.records.Serialize(archive, bodies);
  parts.caches.SerializeBodyPieces(archive, bodies);
  parts.faces.Serialize(archive, bodies);
  parts.caches.SerializeFaceCaches(archive);
  archive.CheckGood();
}

vek_long SaveDatabaseFile(DatabaseParts& parts, const std::wstring& path) {
  int unused = 0;
  return SaveDatabaseFile(parts, path, unused);
}

vek_long SaveDatabaseFile(DatabaseParts& parts, const std::wstring& path, int& systemError) {
  systemError = 0;
  // Saving onto the opened file needs no copy of it: the new file takes the name, and the database
  // and its deferred bodies keep reading the old one through their open handle.
  platform::ReplacementFile target;
  int error = 0;
  if (!target.Begin(path, error)) {
    LogMessage(eVEKLogError, L"CreateFile failed, GetTempFileName = %s GetLastError = %d\n", path.c_str(), error);
    systemError = error;
    return VEK_NOT_AVAILABLE;
  }
  vek_long result = VEK_OK;
  {
    platform::FileWriteBuffer buffer(target.Descriptor());
    std::ostream out(&buffer);
    try {
      DatabaseArchive archive(out);
      SerializeDatabase(archive, parts);
    } catch (eVEKErrorCode code) {
      result = code;
    }
    out.flush();
    // A write that failed (a full disk) is the cause of the stream's failure as well.
    if (!buffer.Finish(error)) {
      systemError = error;
      if (result == VEK_OK) result = VEK_NOT_AVAILABLE;
    }
  }
  // The new content is on disk before it takes the target's name; a failed write leaves the target alone.
  if (result == VEK_OK && !target.Commit(error)) {
    systemError = error;
    result = VEK_NOT_AVAILABLE;
  }
  return result;
}

vek_long OpenDatabaseFile(DatabaseParts& parts, const std::wstring& path) {
  // A new handle for each file opened: bodies of the file opened before keep theirs. A file the
  // user may only read opens read-only; appending triangles to it then fails.
  int error = 0;
  const boost::shared_ptr<platform::SharedFile> file = platform::SharedFile::Open(path, false, error);
  if (!file) return OpenFailure(error);
  parts.faces.Backing().Attach(file, path);
  std::iostream& stream = file->Stream();
  try {
    const std::int64_t size = FileSize(stream);
    if (size < 0) throw eVEKStreamNotGood;
    DatabaseArchive archive(boost::shared_ptr<std::istream>(file, &stream), size);
    SerializeDatabase(archive, parts);
  } catch (eVEKErrorCode code) {
    stream.clear();
    return code;
  }
  return VEK_OK;
}

vek_long ReadBodyGroupsFile(const std::wstring& path, std::vector<set_guid>& groups) {
  int error = 0;
  const boost::shared_ptr<platform::SharedFile> source = platform::SharedFile::Open(path, true, error);
  if (!source) return OpenFailure(error);
  std::iostream& in = source->Stream();
  try {
    const std::int64_t size = FileSize(in);
    if (size < 0) throw eVEKStreamNotGood;
    DatabaseArchive archive(in, size);
    Header(archive);
    SerializeBodyGroups(archive, groups);
  } catch (eVEKErrorCode code) {
    return code;
  }
  return VEK_OK;
}

}  // namespace vek
