#include "database/face_table.h"

#include <algorithm>
#include <cmath>

#include "bodies/body_list.h"
#include "database/database_archive.h"
#include "database/triangle_block.h"
#include "files/file_io.h"
#include "object_model/boost_names.h"

namespace vek {

namespace {

// The smallest face entry a file can hold, to reject counts it cannot.
const std::int64_t kMinFaceEntry = 16 + 16 + 12;

// The entry that lookups return when nothing is found.
const FaceEntry& EmptyEntry() {
  static const FaceEntry empty;
  return empty;
}

FaceEntry BuildEntry(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                     vek_long faceNumber, const shared_ptr<FaceRecord>& record) {
  FaceEntry entry;
  entry.body = body;
  entry.face = face;
  entry.record = record;
  entry.faceKey = faceKey;
  entry.faceNumber = faceNumber;
  entry.bodyFaceIndex = -1;
  shared_ptr<IVEKTopolBody> kernelBody;
  if (!body || !face || body->GetTopolBody(kernelBody) != VEK_OK || !kernelBody) return entry;
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  kernelBody->GetFaces(faces);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (faces[i] == face) {
      entry.bodyFaceIndex = static_cast<vek_long>(i);
      break;
    }
  }
  return entry;
}

// A face record with its triangle block. Writing copies the block from the backing file; reading
// notes where the block lies in the file being read and skips it.
void SerializeFaceRecord(DatabaseArchive& archive, FaceRecord& record, platform::FileWindowReader* backing) {
  archive.Version();
  vek_long linked = static_cast<vek_long>(record.linkedFaceNumbers.size());
  archive.Count(linked, 4);
  if (archive.Reading()) record.linkedFaceNumbers.resize(static_cast<std::size_t>(linked));
  for (vek_long& number : record.linkedFaceNumbers) archive.Int32(number);
  vek_long triangles = record.triangleCount;
  archive.Count(triangles, static_cast<std::int64_t>(triangle_block::kBytesPerTriangle));
  const std::int64_t bytes = triangle_block::Bytes(triangles);
  if (archive.Reading()) {
    record.triangleCount = triangles;
    record.position = static_cast<std::int64_t>(archive.In().tellg());
    archive.In().seekg(bytes, std::ios::cur);
  } else if (bytes > 0) {
    // A block that is not there whole would make a file that cannot be read back; the file being
    // written is then thrown away.
    if (backing == nullptr || !backing->CopyTo(record.position, bytes, archive.Out())) throw eVEKStreamNotGood;
  }
  archive.Int32(record.attribute);
}

}  // namespace

const FaceEntry& FaceTable::Find(vek_long faceNumber) const {
  const auto& byNumber = entries_.get<tags::ByNumber>();
  const auto found = byNumber.find(faceNumber);
  return found == byNumber.end() ? EmptyEntry() : *found;
}

vek_long FaceTable::Add(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                        const shared_ptr<FaceRecord>& record) {
  const vek_long number = static_cast<vek_long>(entries_.size());
  const auto inserted = entries_.insert(BuildEntry(body, face, faceKey, number, record));
  return inserted.first->faceNumber;
}

void FaceTable::AddNumbered(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                            vek_long faceNumber, const shared_ptr<FaceRecord>& record) {
  entries_.insert(BuildEntry(body, face, faceKey, faceNumber, record));
}

void FaceTable::SetFace(vek_long faceNumber, const shared_ptr<IVEKTopolFace>& face) {
  auto& byNumber = entries_.get<tags::ByNumber>();
  const auto found = byNumber.find(faceNumber);
  if (found == byNumber.end()) return;
  byNumber.replace(found, BuildEntry(found->body, face, found->faceKey, found->faceNumber, found->record));
}

std::vector<vek_long> FaceTable::NumbersOfKey(vek_long faceKey) const {
  std::vector<vek_long> numbers;
  const auto range = entries_.get<tags::ByKey>().equal_range(faceKey);
  for (auto it = range.first; it != range.second; ++it) numbers.push_back(it->faceNumber);
  return numbers;
}

bool FaceTable::KeyOfFace(const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) const {
  const auto& byFace = entries_.get<tags::ByFace>();
  const auto found = byFace.find(face);
  if (found == byFace.end()) return false;
  faceKey = found->faceKey;
  return true;
}

void FaceTable::CollectLinked(vek_long faceNumber, std::vector<vek_long>& numbers, const set_guid* skipped) const {
  const FaceEntry& entry = Find(faceNumber);
  if (!entry.record) return;
  for (vek_long linked : entry.record->linkedFaceNumbers) {
    if (skipped != nullptr) {
      const FaceEntry& other = Find(linked);
      if (other.record && other.body && skipped->count(GuidOf(other.body)) != 0) continue;
    }
    numbers.push_back(linked);
  }
}

void FaceTable::EraseFrom(vek_long faceNumber) {
  auto& byNumber = entries_.get<tags::ByNumber>();
  byNumber.erase(byNumber.lower_bound(faceNumber), byNumber.end());
}

bool FaceTable::AppendTriangles(FaceRecord& record, vek_long triangleCount, const float* positions,
                                const float* normals) {
  if (triangleCount <= 0 || positions == nullptr || normals == nullptr) return false;
  return Append(record, triangleCount,
                triangle_block::Encode(positions, normals, static_cast<std::size_t>(triangleCount)));
}

bool FaceTable::AppendBlock(FaceRecord& record, vek_long triangleCount, const float* blockFloats) {
  if (triangleCount <= 0 || blockFloats == nullptr) return false;
  // The converter's blocks come one by one: a failed one does not keep the next from trying.
  backing_.Stream().clear();
  const bool appended =
      Append(record, triangleCount, triangle_block::EncodeFloats(blockFloats, static_cast<std::size_t>(triangleCount)));
  backing_.Stream().clear();
  return appended;
}

void FaceTable::ShareTriangles(FaceRecord& record, const FaceRecord& source) const {
  record.position = source.position;
  record.triangleCount = source.triangleCount;
}

bool FaceTable::Append(FaceRecord& record, vek_long triangleCount, const std::vector<char>& block) {
  std::iostream& stream = backing_.Stream();
  platform::SharedFile* file = backing_.File();
  // Blocks appended to a file that another hand rewrote would sit among foreign bytes.
  if (file == nullptr || !stream.good() || file->ChangedElsewhere()) return false;
  stream.seekp(0, std::ios::end);
  const std::streampos at = stream.tellp();
  if (at == std::streampos(-1)) return false;
  stream.write(block.data(), static_cast<std::streamsize>(block.size()));
  file->NoteOwnWrites();
  if (!stream.good()) return false;
  record.triangleCount = triangleCount;
  record.position = static_cast<std::int64_t>(at);
  return true;
}

vek_long FaceTable::ReadTriangles(const FaceRecord& record, vek_shared_array<float>& positions,
                                  vek_shared_array<float>& normals, vek_shared_array<float>& firstAxes,
                                  vek_shared_array<float>& secondAxes) {
  const std::size_t n = static_cast<std::size_t>(record.triangleCount);
  std::iostream& stream = backing_.Stream();
  // A file rewritten in place since it was read holds other triangles than the table says.
  if (backing_.File() != nullptr && backing_.File()->ChangedElsewhere()) return eVEKStreamNotGood;
  // Read the whole block before touching the outputs: a block that cannot be read whole is reported.
  std::vector<char> block(triangle_block::kBytesPerTriangle * n);
  stream.clear();
  stream.seekg(record.position);
  stream.read(block.data(), static_cast<std::streamsize>(block.size()));
  if (!stream || stream.gcount() != static_cast<std::streamsize>(block.size())) {
    stream.clear();
    return VEK_NOT_AVAILABLE;
  }
  positions.resize(9 * n);
  normals.resize(9 * n);
  firstAxes.resize(3 * n);
  secondAxes.resize(3 * n);
  positions.detach();
  normals.detach();
  firstAxes.detach();
  secondAxes.detach();
  triangle_block::Decode(block.data(), n, positions.data(), normals.data(), firstAxes.data(), secondAxes.data());
  // Coordinates that are no numbers are damage, not a shape.
  if (!std::all_of(positions.data(), positions.data() + 9 * n, [](float x) { return std::isfinite(x); })) {
    for (vek_shared_array<float>* out : {&positions, &normals, &firstAxes, &secondAxes}) out->resize(0);
    return eVEKStreamNotGood;
  }
  return VEK_OK;
}

void FaceTable::Serialize(DatabaseArchive& archive, const BodyMap& bodies) {
  if (archive.Reading()) entries_.clear();
  archive.Version();
  vek_long count = static_cast<vek_long>(entries_.size());
  archive.Count(count, kMinFaceEntry);
  if (!archive.Reading()) {
    // Triangle blocks are copied from the backing file, read in large windows.
    std::unique_ptr<platform::FileWindowReader> reader;
    if (platform::SharedFile* file = backing_.File()) {
      // Blocks of a file rewritten in place since it was read are not this database's.
      if (file->ChangedElsewhere()) throw eVEKStreamNotGood;
      file->Stream().flush();
      reader.reset(new platform::FileWindowReader(file->Descriptor()));
    }
    FaceRecord empty;
    for (const FaceEntry& entry : entries_.get<tags::ByNumber>()) {
      GUID id = GuidOf(entry.body);
      archive.Guid(id);
      FaceRecord& record = entry.record ? *entry.record : empty;
      SerializeFaceRecord(archive, record, reader.get());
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
    const auto found = bodies.find(id);
    if (found != bodies.end()) entry.body = found->second;
    entry.record.reset(new FaceRecord);
    SerializeFaceRecord(archive, *entry.record, nullptr);
    archive.Int32(entry.faceKey);
    archive.Int32(entry.faceNumber);
    archive.Int32(entry.bodyFaceIndex);
    entries_.insert(entry);
  }
}

}  // namespace vek
