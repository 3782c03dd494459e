// The geometry database and its two further interfaces.
#pragma once

#include <boost/function.hpp>

#include "vek/body.h"

// One group of the enumeration input: the bodies of one geometry record.
struct GroupInput {
  vek_shared_array<GUID> bodyIds;
  vek_long kind = 0;
  GUID id = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
};

// The model handed to an enumeration.
struct EnumerationInput {
  vek_shared_array<boost::shared_ptr<IVEKBody>> primaryBodies;  // their order defines the face keys
  vek_shared_array<boost::shared_ptr<IVEKBody>> secondaryBodies;
  vek_shared_array<boost::shared_ptr<IVEKBody>> queryBodies;
  vek_shared_array<boost::shared_ptr<IVEKBody>> tertiaryBodies;
  vek_shared_array<GroupInput> groups;
  vek_shared_array<GUID> flaggedBodyIds;
};

using VEKProgressCallback = boost::function<bool(vek_long)>;
using VEKMessageCallback = boost::function<void(const wchar_t*)>;

// Geometry records, resolved faces with face numbers and keys, triangles and body pieces of one model.
class VEK_INTERFACE IVEKGeometryDatabase : public IVEKUnknown {
 public:
  // Face numbers of every entry with the face key, in insertion order.
  virtual vek_long GetFaceNumbers(const vek_long& faceKey, vek_shared_array<vek_long>& faceNumbers) = 0;
  // The same, limited to one geometry's face-number range (all geometries for a negative index); 11 past the last.
  virtual vek_long GetFaceNumbersInGeometry(const vek_long& faceKey, const vek_long& geometryIndex,
                                            vek_shared_array<vek_long>& faceNumbers) = 0;
  // The attribute of each face number (-1 where there is none); 11 for an empty input.
  virtual vek_long GetFaceAttributes(const vek_shared_array<vek_long>& faceNumbers,
                                     vek_shared_array<vek_long>& attributes) = 0;
  // Writes the database file; the previous file stays whole when writing fails.
  virtual vek_long SaveToFile(const wchar_t* path) = 0;
  virtual vek_long GetGeometryCount(vek_long& count) = 0;
  // 11 for an index outside the records.
  virtual vek_long GetGeometryKind(const vek_long& index, vek_long& kind) = 0;
  // 3 (and -1) for a face without record.
  virtual vek_long GetFaceAttribute(const vek_long& faceNumber, vek_long& attribute) = 0;
  virtual vek_long AreFacesOnSameBody(const vek_long& faceNumber1, const vek_long& faceNumber2, bool& sameBody) = 0;
  // The attribute of the key's first face.
  virtual vek_long GetFaceKeyAttribute(const vek_long& faceKey, vek_long& attribute) = 0;
  // The kernel face of a face number, resolved from its body when needed.
  virtual vek_long GetFace(const vek_long& faceNumber, boost::shared_ptr<IVEKTopolFace>& face) = 0;
  // The next geometry record (bodies, face numbers, linked face numbers, triangle counts, kind, GUID,
  // largest chord tolerance); empty arrays after the last.
  virtual vek_long GetNextGeometry(vek_shared_array<boost::shared_ptr<IVEKBody>>& bodies,
                                   vek_shared_array<vek_long>& faceNumbers,
                                   vek_shared_array<vek_long>& linkedFaceNumbers, vek_long& triangleCount,
                                   vek_long& linkedTriangleCount, vek_long& kind, GUID& id, double& maxDeviation) = 0;
  // The face's triangles: 9 floats of positions and normals per triangle, 3 of each axis.
  virtual vek_long GetFaceTessellation(vek_long faceNumber, vek_shared_array<float>& positions,
                                       vek_shared_array<float>& normals, vek_shared_array<float>& firstAxes,
                                       vek_shared_array<float>& secondAxes, vek_long& triangleCount) = 0;
  virtual vek_long GetLinkedFaceNumbers(vek_long faceNumber, vek_shared_array<vek_long>& linkedFaceNumbers) = 0;
  virtual vek_long GetBaseGeometryLinkedFaces(vek_shared_array<boost::shared_ptr<IVEKTopolFace>>& faces) = 0;
  // 12 without geometry records.
  virtual vek_long GetBaseGeometryLinkedFaceNumbers(vek_shared_array<vek_long>& faceNumbers) = 0;
  virtual vek_long GetBodyPieces(const boost::shared_ptr<IVEKBody>& body, const vek_long& geometryIndex,
                                 vek_shared_array<boost::shared_ptr<IVEKBody>>& pieces) = 0;
  virtual vek_long GetFaceBodyPiecesSplit(const boost::shared_ptr<IVEKTopolFace>& face, const vek_long& geometryIndex,
                                          vek_shared_array<boost::shared_ptr<IVEKBody>>& outsidePieces,
                                          vek_shared_array<boost::shared_ptr<IVEKBody>>& insidePieces) = 0;
  virtual vek_long GetFaceBodyPieces(const boost::shared_ptr<IVEKTopolFace>& face, const vek_long& geometryIndex,
                                     vek_shared_array<boost::shared_ptr<IVEKBody>>& pieces) = 0;
  // Runs one enumeration on the stored input; the first and last arguments are not read.
  virtual vek_long DoEnumGeometries(const void* reserved, const VEKProgressCallback& progress,
                                    const VEKMessageCallback& message, const void* reservedToo) = 0;
  // -1 for a number no entry has.
  virtual vek_long GetFaceKeyOfNumber(vek_long faceNumber, vek_long& faceKey) = 0;
  virtual vek_long GetFaceKeyOfFace(const boost::shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) = 0;
  // Reads only the body groups of a database file.
  virtual vek_long ReadBodyGroupsFile(const wchar_t* path, vek_shared_array<vek_shared_array<GUID>>& groups) = 0;
  // Resets the database and reads a database file, which stays open as the backing file.
  virtual vek_long OpenDatabaseFile(const wchar_t* path, bool& done) = 0;
  virtual vek_long GetFaceOfKey(vek_long faceKey, boost::shared_ptr<IVEKTopolFace>& face) = 0;
  // Stores the input of the next enumeration. Always 0.
  virtual vek_long SetEnumerationInput(const EnumerationInput& input, const double box[6]) = 0;
  virtual vek_long CountGeometriesOfKind(vek_long kind, vek_long& count) = 0;

 protected:
  ~IVEKGeometryDatabase() = default;
};

// Stable face keys: the first key of the face's body plus the face's position in its body.
class VEK_INTERFACE IVEKFacesKeyGenerator : public IVEKUnknown {
 public:
  // 11 for a null face; 3 when the body or the face is unknown.
  virtual vek_long GetFaceKey(const GUID& bodyId, const boost::shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) = 0;

 protected:
  ~IVEKFacesKeyGenerator() = default;
};

// Fills the database's tables directly.
class VEK_INTERFACE IVEKGeometryDatabaseConverter : public IVEKUnknown {
 public:
  // Removes records, face entries and caches and closes (an owned file: deletes) the backing file.
  virtual vek_long Reset() = 0;
  virtual vek_long SetPrimaryBodies(const vek_shared_array<boost::shared_ptr<IVEKBody>>& bodies) = 0;
  virtual vek_long SetSecondaryBodies(const vek_shared_array<boost::shared_ptr<IVEKBody>>& bodies) = 0;
  virtual vek_long SetBox(const double box[6]) = 0;
  virtual vek_long AddGeometry(const vek_shared_array<GUID>& collectionIds,
                               const vek_shared_array<boost::shared_ptr<IVEKBody>>& collectionBodies,
                               const vek_shared_array<boost::shared_ptr<IVEKBody>>& bodies, vek_long kind,
                               const GUID& id, double maxDeviation, vek_long firstFaceNumber,
                               const vek_shared_array<vek_long>& faceNumbers) = 0;
  // triangleData: 24 floats per triangle in the triangle-block layout (positions, normals, axes).
  virtual vek_long AddFace(const boost::shared_ptr<IVEKBody>& body, const boost::shared_ptr<IVEKTopolFace>& face,
                           vek_long faceKey, vek_long faceNumber, vek_long triangleCount, vek_long attribute,
                           const vek_shared_array<float>& triangleData,
                           const vek_shared_array<vek_long>& linkedFaceNumbers) = 0;
  virtual vek_long SetBodyGroups(const vek_shared_array<vek_shared_array<GUID>>& groups) = 0;
  virtual vek_long AddFlaggedBodyIds(const vek_shared_array<GUID>& ids) = 0;

 protected:
  ~IVEKGeometryDatabaseConverter() = default;
};
