// CGeometryDB: the geometry database of one model behind its three interfaces.
#pragma once

#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>

#include "bodies/body_list.h"
#include "object_model/shared_file.h"
#include "vek/geometry_database.h"
#include "vek/utils.h"

namespace vek {
class BodyPieceQuery;
class DatabaseArchive;
class EnumerationDriver;
class FacePieceQuery;
}  // namespace vek

// Where a face's triangles lie in the backing file, and the faces linked to it.
struct FaceRecord {
  std::int64_t position = 0;   // start of the triangle block
  vek_long triangleCount = 0;  // 0: no block
  std::vector<vek_long> linkedFaceNumbers;
  vek_long attribute = -1;
};

// One resolved face of the face table.
struct FaceEntry {
  shared_ptr<IVEKBody> body;
  shared_ptr<IVEKTopolFace> face;  // empty until resolved
  shared_ptr<FaceRecord> record;
  vek_long faceKey = -1;
  vek_long faceNumber = -1;
  vek_long bodyFaceIndex = -1;  // position of face in its body's face list
};

// One geometry record: one step of the model.
class CGeometryData {
 public:
  CGeometryData() = default;
  CGeometryData(vek_long kind, const GUID& id) : kind(kind), id(id) {}
  virtual ~CGeometryData() = default;

  CBodiesCollection collection;
  CBodyList bodies;
  vek_long kind = 6;
  GUID id = guid_utils::null_guid();
  double maxDeviation = 0.0;
  vek_long firstFaceNumber = 0;
  // False from the moment an enumeration creates the record until its face data is complete: a
  // record left without it by a failed enumeration is discarded, never reused.
  bool hasFaceData = true;
  CVEKString messageText;
  std::vector<vek_long> faceNumbers;
};

struct KnownBody {
  GUID id;
  boost::weak_ptr<IVEKBody> body;
};

struct FaceKeyBase {
  GUID bodyId;
  vek_long firstKey;
};

namespace vek {
namespace tags {
struct ByNumber {};
struct ByFace {};
struct ByKey {};
struct ByBody {};
struct ByFirstKey {};
}  // namespace tags

namespace mi = boost::multi_index;

using FaceTable = mi::multi_index_container<
    FaceEntry,
    mi::indexed_by<mi::ordered_unique<mi::tag<tags::ByNumber>, mi::member<FaceEntry, vek_long, &FaceEntry::faceNumber>>,
                   mi::ordered_non_unique<mi::tag<tags::ByFace>,
                                          mi::member<FaceEntry, shared_ptr<IVEKTopolFace>, &FaceEntry::face>,
                                          boost::owner_less<shared_ptr<IVEKTopolFace>>>,
                   mi::ordered_non_unique<mi::tag<tags::ByKey>, mi::member<FaceEntry, vek_long, &FaceEntry::faceKey>>>>;

using FaceKeyBases = mi::multi_index_container<
    FaceKeyBase,
    mi::indexed_by<
        mi::ordered_unique<mi::tag<tags::ByBody>, mi::member<FaceKeyBase, GUID, &FaceKeyBase::bodyId>,
                           guid_utils::compare>,
        mi::ordered_unique<mi::tag<tags::ByFirstKey>, mi::member<FaceKeyBase, vek_long, &FaceKeyBase::firstKey>>>>;
}  // namespace vek

// The stored input of the next enumeration.
struct StoredGroup {
  set_guid bodyIds;
  vek_long kind = 0;
  GUID id = guid_utils::null_guid();
};

struct StoredEnumerationInput {
  std::list<shared_ptr<IVEKBody>> primaryBodies;
  std::list<shared_ptr<IVEKBody>> secondaryBodies;
  std::list<shared_ptr<IVEKBody>> tertiaryBodies;
  CBodyList queryBodies;
  double box[6] = {0, 0, 0, 0, 0, 0};
  std::vector<StoredGroup> groups;
  std::list<GUID> flaggedBodyIds;
};

// Whether `box` (minimum x, y, z, then maximum x, y, z) is finite with no minimum above its maximum.
bool IsUsableDomainBox(const double box[6]);

using GuidSetMap = std::map<vek_long, set_guid>;
using BodyPiecesMap = std::map<GUID, std::vector<shared_ptr<CBodyList>>, guid_utils::compare>;

class CGeometryDB final : public IVEKGeometryDatabase,
                          public IVEKFacesKeyGenerator,
                          public IVEKGeometryDatabaseConverter,
                          public CVEKAPIBaseClass<CGeometryDB> {
 public:
  CGeometryDB();
  ~CGeometryDB();
  CGeometryDB(const CGeometryDB&) = delete;
  CGeometryDB& operator=(const CGeometryDB&) = delete;

  // Shared by every interface.
  vek_long GetInterface(boost::any& target) override;

  // IVEKGeometryDatabase
  vek_long GetFaceNumbers(const vek_long& faceKey, vek_shared_array<vek_long>& faceNumbers) override;
  vek_long GetFaceNumbersInGeometry(const vek_long& faceKey, const vek_long& geometryIndex,
                                    vek_shared_array<vek_long>& faceNumbers) override;
  vek_long GetFaceAttributes(const vek_shared_array<vek_long>& faceNumbers,
                             vek_shared_array<vek_long>& attributes) override;
  vek_long SaveToFile(const wchar_t* path) override;
  vek_long GetGeometryCount(vek_long& count) override;
  vek_long GetGeometryKind(const vek_long& index, vek_long& kind) override;
  vek_long GetFaceAttribute(const vek_long& faceNumber, vek_long& attribute) override;
  vek_long AreFacesOnSameBody(const vek_long& faceNumber1, const vek_long& faceNumber2, bool& sameBody) override;
  vek_long GetFaceKeyAttribute(const vek_long& faceKey, vek_long& attribute) override;
  vek_long GetFace(const vek_long& faceNumber, shared_ptr<IVEKTopolFace>& face) override;
  vek_long GetNextGeometry(vek_shared_array<shared_ptr<IVEKBody>>& bodies, vek_shared_array<vek_long>& faceNumbers,
                           vek_shared_array<vek_long>& linkedFaceNumbers, vek_long& triangleCount,
                           vek_long& linkedTriangleCount, vek_long& kind, GUID& id, double& maxDeviation) override;
  vek_long GetFaceTessellation(vek_long faceNumber, vek_shared_array<float>& positions,
                               vek_shared_array<float>& normals, vek_shared_array<float>& firstAxes,
                               vek_shared_array<float>& secondAxes, vek_long& triangleCount) override;
  vek_long GetLinkedFaceNumbers(vek_long faceNumber, vek_shared_array<vek_long>& linkedFaceNumbers) override;
  vek_long GetBaseGeometryLinkedFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& faces) override;
  vek_long GetBaseGeometryLinkedFaceNumbers(vek_shared_array<vek_long>& faceNumbers) override;
  vek_long GetBodyPieces(const shared_ptr<IVEKBody>& body, const vek_long& geometryIndex,
                         vek_shared_array<shared_ptr<IVEKBody>>& pieces) override;
  vek_long GetFaceBodyPiecesSplit(const shared_ptr<IVEKTopolFace>& face, const vek_long& geometryIndex,
                                  vek_shared_array<shared_ptr<IVEKBody>>& outsidePieces,
                                  vek_shared_array<shared_ptr<IVEKBody>>& insidePieces) override;
  vek_long GetFaceBodyPieces(const shared_ptr<IVEKTopolFace>& face, const vek_long& geometryIndex,
                             vek_shared_array<shared_ptr<IVEKBody>>& pieces) override;
  vek_long DoEnumGeometries(const void* reserved, const VEKProgressCallback& progress,
                            const VEKMessageCallback& message, const void* reservedToo) override;
  vek_long GetFaceKeyOfNumber(vek_long faceNumber, vek_long& faceKey) override;
  vek_long GetFaceKeyOfFace(const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) override;
  vek_long ReadBodyGroupsFile(const wchar_t* path, vek_shared_array<vek_shared_array<GUID>>& groups) override;
  vek_long OpenDatabaseFile(const wchar_t* path, bool& done) override;
  vek_long GetFaceOfKey(vek_long faceKey, shared_ptr<IVEKTopolFace>& face) override;
  vek_long SetEnumerationInput(const EnumerationInput& input, const double box[6]) override;
  vek_long CountGeometriesOfKind(vek_long kind, vek_long& count) override;

  // IVEKFacesKeyGenerator
  vek_long GetFaceKey(const GUID& bodyId, const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) override;

  // IVEKGeometryDatabaseConverter
  vek_long Reset() override;
  vek_long SetPrimaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) override;
  vek_long SetSecondaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) override;
  vek_long SetBox(const double box[6]) override;
  vek_long AddGeometry(const vek_shared_array<GUID>& collectionIds,
                       const vek_shared_array<shared_ptr<IVEKBody>>& collectionBodies,
                       const vek_shared_array<shared_ptr<IVEKBody>>& bodies, vek_long kind, const GUID& id,
                       double maxDeviation, vek_long firstFaceNumber,
                       const vek_shared_array<vek_long>& faceNumbers) override;
  vek_long AddFace(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                   vek_long faceNumber, vek_long triangleCount, vek_long attribute,
                   const vek_shared_array<float>& triangleData,
                   const vek_shared_array<vek_long>& linkedFaceNumbers) override;
  vek_long SetBodyGroups(const vek_shared_array<vek_shared_array<GUID>>& groups) override;
  vek_long AddFlaggedBodyIds(const vek_shared_array<GUID>& ids) override;

  // Registry of bodies and geometry records.
  void RegisterBody(const shared_ptr<IVEKBody>& body);
  // Removes records from `index` on with their face entries, and empties the caches.
  void DiscardGeometriesFrom(vek_long index);
  // Removes records from the first one without its face data on.
  void DiscardIncompleteGeometries();

  // Face table.
  const FaceEntry& FindFaceEntry(vek_long faceNumber) const;
  vek_long AddFaceEntry(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                        const shared_ptr<FaceRecord>& record);
  // Appends a triangle block (positions and normals, 9 floats per triangle each) and records it;
  // false, the record left without triangles, when the backing file cannot take the block.
  bool AppendFaceTessellation(FaceRecord* record, vek_long triangleCount, const float* positions, const float* normals);
  void CollectLinkedFaceNumbers(vek_long faceNumber, bool skipFlagged, std::vector<vek_long>& numbers) const;
  vek_long FindBodyOfFaceKey(vek_long faceKey, shared_ptr<IVEKBody>& body, vek_long& firstKey) const;

  // Backing file: an unnamed temporary file created on first need, or the opened database file.
  // A stream that fails every operation when there is none and none can be made.
  std::iostream& GetBackingStream();
  // Whether triangle blocks can be appended (false for a database file opened read-only).
  bool IsBackingWritable() const { return !file || file->IsWritable(); }

  // Enumeration helpers.
  bool ReportProgress(vek_long percent);
  void ReportMessage(const wchar_t* text);
  bool IsUnflagged(const shared_ptr<IVEKBody>& body) const;
  void GetUnflaggedPrimaryBodies(CBodyList& result) const;
  double GetModelSize() const;
  vek_long GetGeometryIndexOfBody(const GUID& id) const;

  // Read-only views for tools and tests.
  const std::vector<shared_ptr<CGeometryData>>& Geometries() const { return geometries; }
  const vek::FaceTable& Faces() const { return faceTable; }
  const vek::FaceKeyBases& KeyBases() const { return faceKeyBases; }
  const std::vector<KnownBody>& KnownBodies() const { return knownBodies; }
  const std::vector<set_guid>& BodyGroups() const { return bodyGroups; }
  const set_guid& FlaggedBodyIds() const { return flaggedBodyIds; }
  const CBodyList& PrimaryBodies() const { return primaryBodies; }
  const CBodyList& SecondaryBodies() const { return secondaryBodies; }
  const CBodyList& TertiaryBodies() const { return tertiaryBodies; }
  const StoredEnumerationInput& StoredInput() const { return enumerationInput; }
  const std::wstring& FileName() const { return fileName; }
  // The version of the file last read; 0 before any.
  vek_long FileVersion() const { return fileVersion; }
  bool OwnsFile() const { return ownsFile; }
  bool IsFileOpen() const { return static_cast<bool>(file); }
  const double* Box() const { return box; }
  const BodyPiecesMap& BodyPieces() const { return bodyPieces; }
  const GuidSetMap& FaceBodyIdCache() const { return faceBodyIdCache; }
  const GuidSetMap& FaceBodyIdCache2() const { return faceBodyIdCache2; }
  const set_guid& CacheBodyIds() const { return cacheBodyIds; }
  // Replaces the primary list without registering its bodies (the key generator's database).
  void AdoptPrimaryBodies(const CBodyList& bodies) { primaryBodies = bodies; }

  // Reads or writes the whole database in the file's section order.
  void Serialize(vek::DatabaseArchive& archive);
  // Reads the header and the body groups of a database file only.
  static void ReadBodyGroups(vek::DatabaseArchive& archive, std::vector<set_guid>& groups);

 private:
  friend struct GeometryDBTestAccess;   // lets tests fill the caches that only the piece queries fill
  friend class vek::EnumerationDriver;  // replaces the body lists, the domain box and the records
  friend class vek::BodyPieceQuery;     // fills the piece cache
  friend class vek::FacePieceQuery;     // fills the face caches and drops the pieces they named

  FaceEntry BuildFaceEntry(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                           vek_long faceNumber, const shared_ptr<FaceRecord>& record) const;
  void BuildFaceKeyBases();
  std::vector<vek_long> FaceNumbersOfKey(vek_long faceKey) const;
  vek_long BaseGeometryIndex() const;
  void CloseBackingFile();
  // Writes to a new file that takes the target's place when complete.
  vek_long WriteDatabaseFile(const std::wstring& path);
  void SerializeBodies(vek::DatabaseArchive& archive, std::map<GUID, shared_ptr<IVEKBody>, guid_utils::compare>& map);
  void SerializeFaceTable(vek::DatabaseArchive& archive,
                          const std::map<GUID, shared_ptr<IVEKBody>, guid_utils::compare>& map);

  std::vector<set_guid> bodyGroups;
  double box[6] = {0, 0, 0, 0, 0, 0};
  set_guid flaggedBodyIds;
  vek::FaceKeyBases faceKeyBases;
  CBodyList primaryBodies;
  CBodyList secondaryBodies;
  CBodyList tertiaryBodies;
  std::vector<KnownBody> knownBodies;
  std::vector<shared_ptr<CGeometryData>> geometries;
  BodyPiecesMap bodyPieces;
  vek::FaceTable faceTable;
  GuidSetMap faceBodyIdCache;
  GuidSetMap faceBodyIdCache2;
  set_guid cacheBodyIds;
  StoredEnumerationInput enumerationInput;
  std::wstring fileName;
  // Shared with the deferred bodies read from it: reopening or destroying the database leaves
  // them their own file.
  boost::shared_ptr<vek::platform::SharedFile> file;
  std::iostream noFile{nullptr};
  VEKProgressCallback progress;
  VEKMessageCallback message;
  vek_long cursor = 0;
  bool ownsFile = false;
  vek_long fileVersion = 0;
};
