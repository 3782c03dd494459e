// The face table: entries by face number, face and key; triangle blocks; face queries.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "database/geometry_db.h"
#include "database/triangle_block.h"
#include "object_model/binary_io.h"
#include "vek/body_object.h"

namespace {

// The entry that lookups return when nothing is found.
const FaceEntry& EmptyEntry() {
  static const FaceEntry empty;
  return empty;
}

}  // namespace

FaceEntry CGeometryDB::BuildFaceEntry(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face,
                                      vek_long faceKey, vek_long faceNumber,
                                      const shared_ptr<FaceRecord>& record) const {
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

const FaceEntry& CGeometryDB::FindFaceEntry(vek_long faceNumber) const {
  const auto& byNumber = faceTable.get<vek::tags::ByNumber>();
  const auto found = byNumber.find(faceNumber);
  return found == byNumber.end() ? EmptyEntry() : *found;
}

vek_long CGeometryDB::AddFaceEntry(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face,
                                   vek_long faceKey, const shared_ptr<FaceRecord>& record) {
  const vek_long number = static_cast<vek_long>(faceTable.size());
  const auto inserted = faceTable.insert(BuildFaceEntry(body, face, faceKey, number, record));
  return inserted.first->faceNumber;
}

bool CGeometryDB::AppendFaceTessellation(FaceRecord* record, vek_long triangleCount, const float* positions,
                                         const float* normals) {
  std::iostream& stream = GetBackingStream();
  if (record == nullptr || triangleCount <= 0 || positions == nullptr || normals == nullptr || !stream.good())
    return false;
  // Blocks appended to a file that another hand rewrote would sit among foreign bytes.
  if (!file || file->ChangedElsewhere()) return false;
  stream.seekp(0, std::ios::end);
  const std::streampos at = stream.tellp();
  if (at == std::streampos(-1)) return false;

  const std::size_t n = static_cast<std::size_t>(triangleCount);
  std::vector<float> axes(6 * n);
  vek::triangle_block::ComputeTriangleAxes(positions, n, axes.data());
  std::vector<char> block(96 * n);
  vek::binary::FloatsToBytes(positions, 9 * n, block.data());
  vek::binary::FloatsToBytes(normals, 9 * n, block.data() + 36 * n);
  vek::binary::FloatsToBytes(axes.data(), 6 * n, block.data() + 72 * n);
  stream.write(block.data(), static_cast<std::streamsize>(block.size()));
  file->NoteOwnWrites();
  if (!stream.good()) return false;
  record->triangleCount = triangleCount;
  record->position = static_cast<std::int64_t>(at);
  return true;
}

void CGeometryDB::CollectLinkedFaceNumbers(vek_long faceNumber, bool skipFlagged,
                                           std::vector<vek_long>& numbers) const {
  const FaceEntry& entry = FindFaceEntry(faceNumber);
  if (!entry.record) return;
  for (vek_long linked : entry.record->linkedFaceNumbers) {
    if (skipFlagged) {
      const FaceEntry& other = FindFaceEntry(linked);
      if (other.record && other.body) {
        GUID id = guid_utils::null_guid();
        other.body->GetGUID(id);
        if (flaggedBodyIds.count(id) != 0) continue;
      }
    }
    numbers.push_back(linked);
  }
}

std::vector<vek_long> CGeometryDB::FaceNumbersOfKey(vek_long faceKey) const {
  std::vector<vek_long> numbers;
  const auto range = faceTable.get<vek::tags::ByKey>().equal_range(faceKey);
  for (auto it = range.first; it != range.second; ++it) numbers.push_back(it->faceNumber);
  return numbers;
}

vek_long CGeometryDB::GetFaceNumbers(const vek_long& faceKey, vek_shared_array<vek_long>& faceNumbers) {
  const std::vector<vek_long> numbers = FaceNumbersOfKey(faceKey);
  faceNumbers.assign(numbers.begin(), numbers.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceNumbersInGeometry(const vek_long& faceKey, const vek_long& geometryIndex,
                                               vek_shared_array<vek_long>& faceNumbers) {
  if (geometryIndex < 0) return GetFaceNumbers(faceKey, faceNumbers);
  const std::size_t index = static_cast<std::size_t>(geometryIndex);
  if (index >= geometries.size()) {
    faceNumbers.resize(0);
    return VEK_INVALID_ARGUMENT;
  }
  const vek_long first = geometries[index]->firstFaceNumber;
  const bool hasNext = index + 1 < geometries.size();
  const vek_long next = hasNext ? geometries[index + 1]->firstFaceNumber : 0;
  std::vector<vek_long> kept;
  for (vek_long number : FaceNumbersOfKey(faceKey))
    if (number >= first && (!hasNext || number < next)) kept.push_back(number);
  faceNumbers.assign(kept.begin(), kept.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceAttribute(const vek_long& faceNumber, vek_long& attribute) {
  attribute = -1;
  const FaceEntry& entry = FindFaceEntry(faceNumber);
  if (!entry.record) return VEK_NOT_AVAILABLE;
  attribute = entry.record->attribute;
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceAttributes(const vek_shared_array<vek_long>& faceNumbers,
                                        vek_shared_array<vek_long>& attributes) {
  if (faceNumbers.size() == 0) return VEK_INVALID_ARGUMENT;
  std::vector<vek_long> values(faceNumbers.size(), -1);
  IVEKGeometryDatabase& self = *this;
  for (std::size_t i = 0; i < faceNumbers.size(); ++i) {
    vek_long attribute = -1;
    self.GetFaceAttribute(faceNumbers[i], attribute);
    values[i] = attribute;
  }
  attributes.assign(values.begin(), values.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceKeyAttribute(const vek_long& faceKey, vek_long& attribute) {
  attribute = -1;
  const std::vector<vek_long> numbers = FaceNumbersOfKey(faceKey);
  if (numbers.empty()) return VEK_OK;
  return GetFaceAttribute(numbers.front(), attribute);
}

vek_long CGeometryDB::AreFacesOnSameBody(const vek_long& faceNumber1, const vek_long& faceNumber2, bool& sameBody) {
  sameBody = false;
  const FaceEntry& first = FindFaceEntry(faceNumber1);
  const FaceEntry& second = FindFaceEntry(faceNumber2);
  if (first.body && first.body == second.body) {
    sameBody = true;
    return VEK_OK;
  }
  shared_ptr<IVEKBody> body1;
  shared_ptr<IVEKBody> body2;
  vek_long firstKey = 0;
  if (FindBodyOfFaceKey(first.faceKey, body1, firstKey) == VEK_OK &&
      FindBodyOfFaceKey(second.faceKey, body2, firstKey) == VEK_OK && body1 && body1 == body2)
    sameBody = true;
  return VEK_OK;
}

vek_long CGeometryDB::GetFace(const vek_long& faceNumber, shared_ptr<IVEKTopolFace>& face) {
  auto& byNumber = faceTable.get<vek::tags::ByNumber>();
  const auto found = byNumber.find(faceNumber);
  if (found != byNumber.end() && found->face) {
    face = found->face;
    return VEK_OK;
  }
  if (found == byNumber.end() || !found->body) return VEK_NOT_AVAILABLE;
  shared_ptr<IVEKTopolBody> kernelBody;
  const vek_long result = found->body->GetTopolBody(kernelBody);
  if (result != VEK_OK) return result;
  if (!kernelBody) return VEK_OK;
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  kernelBody->GetFaces(faces);
  if (found->bodyFaceIndex < 0 || static_cast<std::size_t>(found->bodyFaceIndex) >= faces.size())
    return VEK_NOT_AVAILABLE;
  face = faces[static_cast<std::size_t>(found->bodyFaceIndex)];
  byNumber.replace(found, BuildFaceEntry(found->body, face, found->faceKey, found->faceNumber, found->record));
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceTessellation(vek_long faceNumber, vek_shared_array<float>& positions,
                                          vek_shared_array<float>& normals, vek_shared_array<float>& firstAxes,
                                          vek_shared_array<float>& secondAxes, vek_long& triangleCount) {
  triangleCount = 0;
  const FaceEntry& entry = FindFaceEntry(faceNumber);
  if (!entry.record || entry.record->triangleCount <= 0) return VEK_OK;
  const std::size_t n = static_cast<std::size_t>(entry.record->triangleCount);
  // Read the whole block before touching the outputs: a block that cannot be read whole is reported.
  std::vector<char> block(96 * n);
  std::iostream& stream = GetBackingStream();
  // A file rewritten in place since it was read holds other triangles than the table says.
  if (file && file->ChangedElsewhere()) return eVEKStreamNotGood;
  stream.clear();
  stream.seekg(entry.record->position);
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
  vek::binary::BytesToFloats(block.data(), 9 * n, positions.data());
  // Coordinates that are no numbers are damage, not a shape.
  if (!std::all_of(positions.data(), positions.data() + 9 * n, [](float x) { return std::isfinite(x); })) {
    for (vek_shared_array<float>* out : {&positions, &normals, &firstAxes, &secondAxes}) out->resize(0);
    return eVEKStreamNotGood;
  }
  vek::binary::BytesToFloats(block.data() + 36 * n, 9 * n, normals.data());
  for (std::size_t t = 0; t < n; ++t) {
    vek::binary::BytesToFloats(block.data() + 72 * n + 24 * t, 3, firstAxes.data() + 3 * t);
    vek::binary::BytesToFloats(block.data() + 72 * n + 24 * t + 12, 3, secondAxes.data() + 3 * t);
  }
  triangleCount = entry.record->triangleCount;
  return VEK_OK;
}

vek_long CGeometryDB::GetLinkedFaceNumbers(vek_long faceNumber, vek_shared_array<vek_long>& linkedFaceNumbers) {
  std::vector<vek_long> numbers;
  CollectLinkedFaceNumbers(faceNumber, false, numbers);
  linkedFaceNumbers.assign(numbers.begin(), numbers.end());
  return VEK_OK;
}

vek_long CGeometryDB::BaseGeometryIndex() const {
  for (std::size_t j = 0; j + 1 < geometries.size(); ++j) {
    const vek_long nextKind = geometries[j + 1]->kind;
    if (nextKind == 1 || nextKind == 3) return static_cast<vek_long>(j);
  }
  return static_cast<vek_long>(geometries.size()) - 1;
}

vek_long CGeometryDB::GetBaseGeometryLinkedFaceNumbers(vek_shared_array<vek_long>& faceNumbers) {
  if (geometries.empty()) {
    faceNumbers.resize(0);
    return VEK_NO_GEOMETRY;
  }
  std::vector<vek_long> numbers;
  for (vek_long number : geometries[static_cast<std::size_t>(BaseGeometryIndex())]->faceNumbers)
    CollectLinkedFaceNumbers(number, false, numbers);
  faceNumbers.assign(numbers.begin(), numbers.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetBaseGeometryLinkedFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& faces) {
  std::vector<shared_ptr<IVEKTopolFace>> found;
  if (!geometries.empty()) {
    std::vector<vek_long> numbers;
    for (vek_long number : geometries[static_cast<std::size_t>(BaseGeometryIndex())]->faceNumbers)
      CollectLinkedFaceNumbers(number, false, numbers);
    IVEKGeometryDatabase& self = *this;
    for (vek_long number : numbers) {
      shared_ptr<IVEKTopolFace> face;
      if (self.GetFace(number, face) == VEK_OK && face) found.push_back(face);
    }
  }
  faces.assign(found.begin(), found.end());
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceKeyOfNumber(vek_long faceNumber, vek_long& faceKey) {
  faceKey = -1;
  const auto& byNumber = faceTable.get<vek::tags::ByNumber>();
  const auto found = byNumber.find(faceNumber);
  if (found != byNumber.end()) faceKey = found->faceKey;
  return VEK_OK;
}

vek_long CGeometryDB::GetFaceKeyOfFace(const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) {
  if (!face) return VEK_INVALID_ARGUMENT;
  faceKey = -1;
  const auto& byFace = faceTable.get<vek::tags::ByFace>();
  const auto found = byFace.find(face);
  if (found != byFace.end()) {
    faceKey = found->faceKey;
    return VEK_OK;
  }
  shared_ptr<IVEKTopolBody> kernelBody;
  if (face->GetBody(kernelBody) != VEK_OK || !kernelBody) return VEK_NOT_AVAILABLE;
  const shared_ptr<IVEKBody> body = CBody::Wrap(kernelBody, guid_utils::null_guid());
  GUID id = guid_utils::null_guid();
  body->GetGUID(id);
  IVEKFacesKeyGenerator& generator = *this;
  return generator.GetFaceKey(id, face, faceKey);
}
