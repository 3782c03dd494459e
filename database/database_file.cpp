// The database file (header and fifteen sections), the backing file and saving.
#include <cstring>

#include "bodies/body_record.h"
#include "database/database_archive.h"
#include "database/geometry_db.h"
#include "object_model/file_io.h"
#include "object_model/module_log.h"
#include "object_model/platform_files.h"
#include "object_model/replacement_file.h"
#include "object_model/shared_file.h"
#include "vek/body_object.h"

namespace {

using BodyMap = std::map<GUID, shared_ptr<IVEKBody>, guid_utils::compare>;
using vek::DatabaseArchive;

// "vek_db" in UTF-16LE with its terminating zero.
const char kMagic[14] = {'v', 0, 'e', 0, 'k', 0, '_', 0, 'd', 0, 'b', 0, 0, 0};

// Smallest sizes of repeated elements, to reject counts the file cannot hold.
const std::int64_t kMinBodyRecord = vek::kBodyRecordHeaderSize;
const std::int64_t kMinGeometryRecord = 64;
const std::int64_t kMinFaceEntry = 16 + 16 + 12;
const std::int64_t kMinPiecesEntry = 16 + 4;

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

// A body list is stored as the GUIDs of its bodies; reading resolves them against the stored bodies.
void BodyList(DatabaseArchive& archive, CBodyList& list, const BodyMap& bodies) {
  archive.CheckGood();
  if (archive.Reading()) list.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(list.size());
  archive.Count(count, 16);
  if (!archive.Reading()) {
    for (const auto& body : list) {
      GUID id = guid_utils::null_guid();
      if (body) body->GetGUID(id);
      archive.Guid(id);
    }
    return;
  }
  for (vek_long i = 0; i < count; ++i) {
    GUID id;
    archive.Guid(id);
    const auto found = bodies.find(id);
    if (found != bodies.end()) list.push_back(found->second);
  }
}

void BodiesCollection(DatabaseArchive& archive, CBodiesCollection& collection, const BodyMap& bodies) {
  archive.Version();
  archive.GuidSet(collection.bodyGuids);
  BodyList(archive, collection, bodies);
}

void GeometryRecord(DatabaseArchive& archive, CGeometryData& record, const BodyMap& bodies) {
  archive.Version();
  BodiesCollection(archive, record.collection, bodies);
  BodyList(archive, record.bodies, bodies);
  archive.Int32(record.kind);
  archive.Guid(record.id);
  archive.Double(record.maxDeviation);
  archive.Int32(record.firstFaceNumber);
  vek_long count = static_cast<vek_long>(record.faceNumbers.size());
  archive.Count(count, 4);
  if (archive.Reading()) record.faceNumbers.resize(static_cast<std::size_t>(count));
  for (vek_long& number : record.faceNumbers) archive.Int32(number);
}

void GuidSetCache(DatabaseArchive& archive, GuidSetMap& cache) {
  if (archive.Reading()) cache.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(cache.size());
  archive.Count(count, 8);
  if (!archive.Reading()) {
    for (auto& entry : cache) {
      vek_long key = entry.first;
      archive.Int32(key);
      archive.GuidSet(entry.second);
    }
    return;
  }
  for (vek_long i = 0; i < count; ++i) {
    vek_long key = 0;
    set_guid ids;
    archive.Int32(key);
    archive.GuidSet(ids);
    cache.insert(cache.end(), std::make_pair(key, ids));
  }
}

// A face record with its triangle block. Writing copies the block from the backing stream;
// reading notes where the block lies in the file being read and skips it.
void FaceRecordSection(DatabaseArchive& archive, FaceRecord& record, vek::platform::FileWindowReader* backing) {
  archive.Version();
  vek_long linked = static_cast<vek_long>(record.linkedFaceNumbers.size());
  archive.Count(linked, 4);
  if (archive.Reading()) record.linkedFaceNumbers.resize(static_cast<std::size_t>(linked));
  for (vek_long& number : record.linkedFaceNumbers) archive.Int32(number);
  vek_long triangles = record.triangleCount;
  archive.Count(triangles, 96);
  const std::int64_t bytes = static_cast<std::int64_t>(triangles) * 96;
  if (archive.Reading()) {
    record.triangleCount = triangles;
    record.position = static_cast<std::int64_t>(archive.In().tellg());
    archive.In().seekg(bytes, std::ios::cur);
  } else if (bytes > 0) {
    // A block that is not there whole would make a file that cannot be read back; the
    // file being written is then thrown away.
    if (backing == nullptr || !backing->CopyTo(record.position, bytes, archive.Out())) throw eVEKStreamNotGood;
  }
  archive.Int32(record.attribute);
}

// A new unnamed backing file in the temporary folder; null, logged, when none can be made.
boost::shared_ptr<vek::platform::SharedFile> CreateBackingFile() {
  const std::wstring directory = vek::platform::TempDirectory();
  int error = 0;
  boost::shared_ptr<vek::platform::SharedFile> file = vek::platform::SharedFile::CreateTemporary(directory, error);
  if (!file)
    vek::LogMessage(eVEKLogError, L"GetTempFileName failed, GetTempPath = %s GetLastError = %d\n", directory.c_str(),
                    error);
  return file;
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

void CGeometryDB::ReadBodyGroups(DatabaseArchive& archive, std::vector<set_guid>& groups) {
  Header(archive);
  SerializeBodyGroups(archive, groups);
}

void CGeometryDB::SerializeBodies(DatabaseArchive& archive, BodyMap& map) {
  archive.Version();
  if (!archive.Reading()) {
    // Each live registered body once, by its current GUID; the first registration wins.
    for (const KnownBody& known : knownBodies) {
      const shared_ptr<IVEKBody> body = known.body.lock();
      if (!body) continue;
      GUID id = guid_utils::null_guid();
      body->GetGUID(id);
      map.insert(std::make_pair(id, body));
    }
    vek_long count = static_cast<vek_long>(map.size());
    archive.Int32(count);
    for (const auto& entry : map) {
      CBody* body = dynamic_cast<CBody*>(entry.second.get());
      if (body != nullptr) {
        body->Save(archive.Out());
        continue;
      }
      vek_shared_array<char> record;
      const std::size_t header = static_cast<std::size_t>(vek::kBodyRecordHeaderSize);
      if (entry.second->SaveToArray(record) == VEK_OK && record.size() >= header) {
        archive.Out().write(record.data(), static_cast<std::streamsize>(record.size()));
      } else {
        // A record without kernel data keeps the file readable.
        vek::WriteBodyRecordHeader(archive.Out(), entry.first, 0);
      }
    }
    return;
  }
  knownBodies.clear();
  vek_long count = 0;
  archive.Count(count, kMinBodyRecord);
  for (vek_long i = 0; i < count; ++i) {
    // The bodies share the opened file: they read their own bytes whatever becomes of the database.
    const shared_ptr<CBody> body =
        archive.Source() ? CBody::Restore(archive.Source(), true) : CBody::Restore(archive.In(), true);
    if (!body) continue;
    GUID id = guid_utils::null_guid();
    body->GetGUID(id);
    if (map.insert(std::make_pair(id, body)).second) RegisterBody(body);
  }
}

void CGeometryDB::SerializeFaceTable(DatabaseArchive& archive, const BodyMap& map) {
  if (archive.Reading()) faceTable.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(faceTable.size());
  archive.Count(count, kMinFaceEntry);
  if (!archive.Reading()) {
    // Triangle blocks are copied from the backing file, read in large windows.
    std::unique_ptr<vek::platform::FileWindowReader> backing;
    if (file) {
      // Blocks of a file rewritten in place since it was read are not this database's.
      if (file->ChangedElsewhere()) throw eVEKStreamNotGood;
      file->Stream().flush();
      backing.reset(new vek::platform::FileWindowReader(file->Descriptor()));
    }
    FaceRecord empty;
    for (const FaceEntry& entry : faceTable.get<vek::tags::ByNumber>()) {
      GUID id = guid_utils::null_guid();
      if (entry.body) entry.body->GetGUID(id);
      archive.Guid(id);
      FaceRecord& record = entry.record ? *entry.record : empty;
      FaceRecordSection(archive, record, backing.get());
      vek_long key = entry.faceKey;
      vek_long number = entry.faceNumber;
      vek_long index = entry.bodyFaceIndex;
      archive.Int32(key);
      archive.Int32(number);
      archive.Int32(index);
    }
    return;
  }
  for (vek_long i = 0; i < count; ++i) {
    FaceEntry entry;
    GUID id;
    archive.Guid(id);
    const auto found = map.find(id);
    if (found != map.end()) entry.body = found->second;
    entry.record.reset(new FaceRecord);
    FaceRecordSection(archive, *entry.record, nullptr);
    archive.Int32(entry.faceKey);
    archive.Int32(entry.faceNumber);
    archive.Int32(entry.bodyFaceIndex);
    faceTable.insert(entry);
  }
}

void CGeometryDB::Serialize(DatabaseArchive& archive) {
  const bool reading = archive.Reading();
  BodyMap bodies;
  const vek_long version = Header(archive);
  if (reading) fileVersion = version;
  SerializeBodyGroups(archive, bodyGroups);
  SerializeBodies(archive, bodies);
  for (double& value : box) archive.Double(value);
  archive.GuidSet(flaggedBodyIds);

  if (reading) faceKeyBases.clear();
  archive.Version();
  vek_long bases = static_cast<vek_long>(faceKeyBases.size());
  archive.Count(bases, 20);
  if (reading) {
    for (vek_long i = 0; i < bases; ++i) {
      FaceKeyBase base;
      archive.Guid(base.bodyId);
      archive.Int32(base.firstKey);
      faceKeyBases.insert(base);
    }
  } else {
    for (FaceKeyBase base : faceKeyBases.get<vek::tags::ByBody>()) {
      archive.Guid(base.bodyId);
      archive.Int32(base.firstKey);
    }
  }

  BodyList(archive, primaryBodies, bodies);
  BodyList(archive, secondaryBodies, bodies);
  BodyList(archive, tertiaryBodies, bodies);

  if (reading) geometries.clear();
  archive.Version();
  vek_long records = static_cast<vek_long>(geometries.size());
  archive.Count(records, kMinGeometryRecord);
  if (reading) {
    geometries.resize(static_cast<std::size_t>(records));
    for (auto& record : geometries) record.reset(new CGeometryData);
  }
  for (auto& record : geometries) GeometryRecord(archive, *record, bodies);

  if (reading) bodyPieces.clear();
  archive.Version();
  vek_long pieces = static_cast<vek_long>(bodyPieces.size());
  archive.Count(pieces, kMinPiecesEntry);
  if (reading) {
    for (vek_long i = 0; i < pieces; ++i) {
      GUID id;
      archive.Guid(id);
      vek_long elements = 0;
      archive.Count(elements, 1);
      std::vector<shared_ptr<CBodyList>> lists(static_cast<std::size_t>(elements));
      for (auto& list : lists) {
        std::uint8_t empty = 1;
        archive.Byte(empty);
        if (empty != 0) continue;
        list.reset(new CBodyList);
        BodyList(archive, *list, bodies);
      }
      bodyPieces.insert(std::make_pair(id, lists));
    }
  } else {
    for (auto& entry : bodyPieces) {
      GUID id = entry.first;
      archive.Guid(id);
      vek_long elements = static_cast<vek_long>(entry.second.size());
      archive.Int32(elements);
      for (auto& list : entry.second) {
        std::uint8_t empty = list ? 0 : 1;
        archive.Byte(empty);
        if (list) BodyList(archive, *list, bodies);
      }
    }
  }

  SerializeFaceTable(archive, bodies);
  archive.GuidSet(cacheBodyIds);
  GuidSetCache(archive, faceBodyIdCache);
  GuidSetCache(archive, faceBodyIdCache2);
  archive.CheckGood();
}

std::iostream& CGeometryDB::GetBackingStream() {
  if (!file) {
    file = CreateBackingFile();
    if (!file) return noFile;
    fileName.clear();
    ownsFile = true;
  }
  return file->Stream();
}

void CGeometryDB::CloseBackingFile() {
  // Deferred bodies may still hold the file: it closes with its last holder. An unnamed
  // temporary file vanishes then.
  if (file) file->Stream().flush();
  file.reset();
  ownsFile = false;
}

vek_long CGeometryDB::WriteDatabaseFile(const std::wstring& path) {
  vek::platform::ReplacementFile target;
  int error = 0;
  if (!target.Begin(path, error)) {
    vek::LogMessage(eVEKLogError, L"CreateFile failed, GetTempFileName = %s GetLastError = %d\n", path.c_str(), error);
    return VEK_NOT_AVAILABLE;
  }
  vek_long result = VEK_OK;
  {
    vek::platform::FileWriteBuffer buffer(target.Descriptor());
    std::ostream out(&buffer);
    try {
      DatabaseArchive archive(out);
      Serialize(archive);
    } catch (eVEKErrorCode code) {
      result = code;
    }
    out.flush();
    if (!buffer.Finish(error) && result == VEK_OK) result = VEK_NOT_AVAILABLE;
  }
  // The new content is on disk before it takes the target's name; a failed write leaves the target alone.
  if (result == VEK_OK && !target.Commit(error)) result = VEK_NOT_AVAILABLE;
  return result;
}

vek_long CGeometryDB::SaveToFile(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') return VEK_INVALID_ARGUMENT;
  // Saving onto the opened file needs no copy of it: the new file takes the name, and the
  // database and its deferred bodies keep reading the old one through their open handle.
  return WriteDatabaseFile(std::wstring(path));
}

vek_long CGeometryDB::OpenDatabaseFile(const wchar_t* path, bool& done) {
  done = false;
  if (path == nullptr) return VEK_INVALID_ARGUMENT;
  Reset();
  fileName = path;
  // A new handle for each file opened: bodies of the file opened before keep theirs. A file the
  // user may only read opens read-only; appending triangles to it then fails.
  int error = 0;
  file = vek::platform::SharedFile::Open(fileName, false, error);
  if (!file) return OpenFailure(error);
  std::iostream& stream = file->Stream();
  try {
    const std::int64_t size = FileSize(stream);
    if (size < 0) throw eVEKStreamNotGood;
    DatabaseArchive archive(boost::shared_ptr<std::istream>(file, &stream), size);
    Serialize(archive);
  } catch (eVEKErrorCode code) {
    stream.clear();
    return code;
  }
  done = true;
  return VEK_OK;
}

vek_long CGeometryDB::ReadBodyGroupsFile(const wchar_t* path, vek_shared_array<vek_shared_array<GUID>>& groups) {
  groups.resize(0);
  if (path == nullptr) return VEK_INVALID_ARGUMENT;
  int error = 0;
  const boost::shared_ptr<vek::platform::SharedFile> source = vek::platform::SharedFile::Open(path, true, error);
  if (!source) return OpenFailure(error);
  std::iostream& in = source->Stream();
  std::vector<set_guid> sets;
  try {
    const std::int64_t size = FileSize(in);
    if (size < 0) throw eVEKStreamNotGood;
    DatabaseArchive archive(in, size);
    ReadBodyGroups(archive, sets);
  } catch (eVEKErrorCode code) {
    return code;
  }
  if (sets.empty()) return VEK_OK;
  groups.resize(sets.size());
  if (groups.data() == nullptr) return VEK_NO_STORAGE;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (!sets[i].empty()) groups[i].assign(sets[i].begin(), sets[i].end());
  }
  return VEK_OK;
}
