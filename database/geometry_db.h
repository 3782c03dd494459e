// CGeometryDB: the geometry database of one model behind its three interfaces, a thin front over
// its parts (database/database_parts.h), which do the work.
#pragma once

#include "database/database_parts.h"
#include "object_model/boost_names.h"
#include "vek/geometry_database.h"

namespace vek {
class EnumerationEvents;
}

// One object answers through all three interfaces from the single parts_ member, so what a caller
// sets through the converter interface and what the queries read belong to the same state. Results
// come back through reference parameters; the vek_long returned beside them is separate and is not
// the count, key or attribute asked for.
class CGeometryDB final : public IVEKGeometryDatabase,
                          public IVEKFacesKeyGenerator,
                          public IVEKGeometryDatabaseConverter,
                          public CVEKAPIBaseClass<CGeometryDB> {
 public:
  CGeometryDB() = default;
  ~CGeometryDB();
  // Deleting the copy operations also suppresses the implicit moves, so a database stays at one
  // address and is handed around by reference or shared_ptr, as KeyGenerator does.
  CGeometryDB(const CGeometryDB&) = delete;
  CGeometryDB& operator=(const CGeometryDB&) = delete;

  // The parts behind the interfaces, for the module's own code (vek::PartsOf) and its tests.
  vek::DatabaseParts& Parts() { return parts_; }
  // Like the overload above, this refers into the object itself, so the reference must not outlive
  // the database.
  const vek::DatabaseParts& Parts() const { return parts_; }

  // A database whose primary bodies are the given ones, unregistered: its keys come from the face
  // keys part alone, the rest of it stays empty.
  static shared_ptr<CGeometryDB> KeyGenerator(const vek_shared_array<shared_ptr<IVEKBody>>& bodies);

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
  // Stateful: GeometryRecords keeps one cursor, so two loops over the same database share its
  // position. With three records the cursor yields records 0, 1 and 2, then null; Rewind starts it
  // again at record 0.
  vek_long GetNextGeometry(vek_shared_array<shared_ptr<IVEKBody>>& bodies, vek_shared_array<vek_long>& faceNumbers,
                           vek_shared_array<vek_long>& linkedFaceNumbers, vek_long& triangleCount,
                           vek_long& linkedTriangleCount, vek_long& kind, GUID& id, double& maxDeviation) override;
  vek_long GetFaceTessellation(vek_long faceNumber, vek_shared_array<float>& positions,
                               vek_shared_array<float>& normals, vek_shared_array<float>& firstAxes,
                               vek_shared_array<float>& secondAxes, vek_long& triangleCount) override;
  vek_long GetLinkedFaceNumbers(vek_long faceNumber, vek_shared_array<vek_long>& linkedFaceNumbers) override;
  // The base geometry is the record GeometryRecords::BaseIndex picks. For records of kinds 6, 0, 1
  // and 6 that is record 1, because record 2 is the first after record 0 with kind 1 or 3.
  vek_long GetBaseGeometryLinkedFaces(vek_shared_array<shared_ptr<IVEKTopolFace>>& faces) override;
  vek_long GetBaseGeometryLinkedFaceNumbers(vek_shared_array<vek_long>& faceNumbers) override;
  // Pieces are kept in PieceCaches under the body's GUID with one element per geometry record, so
  // the answer depends on both the body and the index.
  vek_long GetBodyPieces(const shared_ptr<IVEKBody>& body, const vek_long& geometryIndex,
                         vek_shared_array<shared_ptr<IVEKBody>>& pieces) override;
  // The two sides match the two face caches in PieceCaches: one holds the parts outside the query
  // bodies, or the whole face, the other the parts inside them. Those entries hold only for the
  // query bodies they were made with, which cacheBodyIds records.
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
  // The array parameter is really a pointer, so the compiler does not check its length: the caller
  // must pass six doubles.
  vek_long SetEnumerationInput(const EnumerationInput& input, const double box[6]) override;
  vek_long CountGeometriesOfKind(vek_long kind, vek_long& count) override;

  // IVEKFacesKeyGenerator
  vek_long GetFaceKey(const GUID& bodyId, const shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) override;

  // IVEKGeometryDatabaseConverter
  vek_long Reset() override;
  vek_long SetPrimaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) override;
  vek_long SetSecondaryBodies(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) override;
  vek_long SetBox(const double box[6]) override;
  // GeometryRecords ends a record's face range at the next record's first number, so
  // firstFaceNumber must not fall from one record to the next. With first numbers 1 and 5, the
  // first record owns 1 to 4.
  vek_long AddGeometry(const vek_shared_array<GUID>& collectionIds,
                       const vek_shared_array<shared_ptr<IVEKBody>>& collectionBodies,
                       const vek_shared_array<shared_ptr<IVEKBody>>& bodies, vek_long kind, const GUID& id,
                       double maxDeviation, vek_long firstFaceNumber,
                       const vek_shared_array<vek_long>& faceNumbers) override;
  vek_long AddFace(const shared_ptr<IVEKBody>& body, const shared_ptr<IVEKTopolFace>& face, vek_long faceKey,
                   vek_long faceNumber, vek_long triangleCount, vek_long attribute,
                   const vek_shared_array<float>& triangleData,
                   const vek_shared_array<vek_long>& linkedFaceNumbers) override;
  // Takes the same nested GUID arrays that ReadBodyGroupsFile fills in, one inner array per group.
  vek_long SetBodyGroups(const vek_shared_array<vek_shared_array<GUID>>& groups) override;
  vek_long AddFlaggedBodyIds(const vek_shared_array<GUID>& ids) override;

 private:
  // Held by value, so the parts live exactly as long as the database.
  vek::DatabaseParts parts_;
};
