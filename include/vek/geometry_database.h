/// \file
/// The geometry database and its two further interfaces.
#pragma once

#include <boost/function.hpp>

#include "vek/body.h"

/// One group of the enumeration input: the bodies of one geometry record.
struct GroupInput {
  /// The GUIDs of the group's bodies (bodies of EnumerationInput::primaryBodies).
  vek_shared_array<GUID> bodyIds;
  /// 0: the record is the union of the group's bodies. Any other kind: the record is what is left
  /// of the model's unflagged primary bodies that no earlier group of a kind other than 0 named, with
  /// the tertiary bodies added, clipped to the domain; when nothing is left, the previous record's
  /// bodies less the group's. Kinds 1 and 3 end the base geometry run.
  vek_long kind = 0;
  /// The GUID of the geometry record made from the group.
  GUID id = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
};

/// The model handed to an enumeration.
struct EnumerationInput {
  vek_shared_array<boost::shared_ptr<IVEKBody>> primaryBodies;  ///< their order defines the face keys
  /// A second list of bodies, kept with the database.
  vek_shared_array<boost::shared_ptr<IVEKBody>> secondaryBodies;
  /// The bodies that GetFaceBodyPiecesSplit splits faces by.
  vek_shared_array<boost::shared_ptr<IVEKBody>> queryBodies;
  /// Bodies added to every record of a kind other than 0; they are no primary bodies and have no face keys.
  vek_shared_array<boost::shared_ptr<IVEKBody>> tertiaryBodies;
  /// One group per geometry record, in record order.
  vek_shared_array<GroupInput> groups;
  /// Primary bodies that take part in face building only where a later kind-0 group names them.
  vek_shared_array<GUID> flaggedBodyIds;
};

/// Progress of an enumeration in percent, one value for each input face while a record's face data
/// is built. Its answer is not looked at: an enumeration runs to its end; a callback that throws
/// stops it, keeping only its whole records.
using VEKProgressCallback = boost::function<bool(vek_long)>;
/// A message of an enumeration for the user.
using VEKMessageCallback = boost::function<void(const wchar_t*)>;

/// Geometry records, resolved faces with face numbers and keys, triangles and body pieces of one model.
/// The geometry database of one model: geometry records built by an enumeration, resolved faces
/// with face numbers and face keys, their triangles in a backing file, and body pieces; saved to and
/// opened from a database file.
class VEK_INTERFACE IVEKGeometryDatabase : public IVEKUnknown {
 public:
  /// Face numbers of every entry with the face key, in insertion order.
  virtual vek_long GetFaceNumbers(const vek_long& faceKey, vek_shared_array<vek_long>& faceNumbers) = 0;
  /// The same, limited to one geometry's face-number range (all geometries for a negative index); 11 past the last.
  virtual vek_long GetFaceNumbersInGeometry(const vek_long& faceKey, const vek_long& geometryIndex,
                                            vek_shared_array<vek_long>& faceNumbers) = 0;
  /// The attribute of each face number (-1 where there is none); 11 for an empty input.
  virtual vek_long GetFaceAttributes(const vek_shared_array<vek_long>& faceNumbers,
                                     vek_shared_array<vek_long>& attributes) = 0;
  /// Writes the database file; the previous file stays whole when writing fails.
  virtual vek_long SaveToFile(const wchar_t* path) = 0;
  /// The number of geometry records.
  virtual vek_long GetGeometryCount(vek_long& count) = 0;
  /// 11 for an index outside the records.
  virtual vek_long GetGeometryKind(const vek_long& index, vek_long& kind) = 0;
  /// 3 (and -1) for a face without record.
  virtual vek_long GetFaceAttribute(const vek_long& faceNumber, vek_long& attribute) = 0;
  /// Whether two face numbers belong to one body (the same body object, or the same body of their face keys).
  virtual vek_long AreFacesOnSameBody(const vek_long& faceNumber1, const vek_long& faceNumber2, bool& sameBody) = 0;
  /// The attribute of the key's first face.
  virtual vek_long GetFaceKeyAttribute(const vek_long& faceKey, vek_long& attribute) = 0;
  /// The kernel face of a face number, resolved from its body when needed.
  virtual vek_long GetFace(const vek_long& faceNumber, boost::shared_ptr<IVEKTopolFace>& face) = 0;
  /// The next geometry record (bodies, face numbers, linked face numbers, triangle counts, kind, GUID,
  /// largest chord tolerance); empty arrays after the last.
  virtual vek_long GetNextGeometry(vek_shared_array<boost::shared_ptr<IVEKBody>>& bodies,
                                   vek_shared_array<vek_long>& faceNumbers,
                                   vek_shared_array<vek_long>& linkedFaceNumbers, vek_long& triangleCount,
                                   vek_long& linkedTriangleCount, vek_long& kind, GUID& id, double& maxDeviation) = 0;
  /// The face's triangles: 9 floats of positions and normals per triangle, 3 of each axis.
  virtual vek_long GetFaceTessellation(vek_long faceNumber, vek_shared_array<float>& positions,
                                       vek_shared_array<float>& normals, vek_shared_array<float>& firstAxes,
                                       vek_shared_array<float>& secondAxes, vek_long& triangleCount) = 0;
  /// The face numbers linked with a face: a record face's overlap entries, or an overlap entry's record face.
  virtual vek_long GetLinkedFaceNumbers(vek_long faceNumber, vek_shared_array<vek_long>& linkedFaceNumbers) = 0;
  /// The kernel faces of the overlap entries of the base geometry (the record before the first record of kind 1 or 3,
  /// else the last record).
  virtual vek_long GetBaseGeometryLinkedFaces(vek_shared_array<boost::shared_ptr<IVEKTopolFace>>& faces) = 0;
  /// The face numbers of the overlap entries of the base geometry; 12 without geometry records.
  virtual vek_long GetBaseGeometryLinkedFaceNumbers(vek_shared_array<vek_long>& faceNumbers) = 0;
  /// The pieces of a body in a geometry record, computed with kernel Booleans and cached: for record 0 the body
  /// less record 0's bodies, for the record that introduced the body its common parts with that record's
  /// collection. A null body stands for the domain box: its pieces are the box less record 0's bodies. 11 for an
  /// index outside 0 to the record count.
  virtual vek_long GetBodyPieces(const boost::shared_ptr<IVEKBody>& body, const vek_long& geometryIndex,
                                 vek_shared_array<boost::shared_ptr<IVEKBody>>& pieces) = 0;
  /// The pieces in a geometry record of the part of a face outside the query bodies and of the part inside them.
  virtual vek_long GetFaceBodyPiecesSplit(const boost::shared_ptr<IVEKTopolFace>& face, const vek_long& geometryIndex,
                                          vek_shared_array<boost::shared_ptr<IVEKBody>>& outsidePieces,
                                          vek_shared_array<boost::shared_ptr<IVEKBody>>& insidePieces) = 0;
  /// The pieces in a geometry record of a sheet body made of the face.
  virtual vek_long GetFaceBodyPieces(const boost::shared_ptr<IVEKTopolFace>& face, const vek_long& geometryIndex,
                                     vek_shared_array<boost::shared_ptr<IVEKBody>>& pieces) = 0;
  /// Runs one enumeration on the stored input; the first and last arguments are not read.
  virtual vek_long DoEnumGeometries(const void* reserved, const VEKProgressCallback& progress,
                                    const VEKMessageCallback& message, const void* reservedToo) = 0;
  /// -1 for a number no entry has.
  virtual vek_long GetFaceKeyOfNumber(vek_long faceNumber, vek_long& faceKey) = 0;
  /// The face key of a kernel face: the key of its entry, or the key of a face of a primary body.
  virtual vek_long GetFaceKeyOfFace(const boost::shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) = 0;
  /// Reads only the body groups of a database file.
  virtual vek_long ReadBodyGroupsFile(const wchar_t* path, vek_shared_array<vek_shared_array<GUID>>& groups) = 0;
  /// Resets the database and reads a database file, which stays open as the backing file.
  virtual vek_long OpenDatabaseFile(const wchar_t* path, bool& done) = 0;
  /// The kernel face of a face key; 3 when no live body or face has it.
  virtual vek_long GetFaceOfKey(vek_long faceKey, boost::shared_ptr<IVEKTopolFace>& face) = 0;
  /// Stores the input of the next enumeration. Always 0.
  virtual vek_long SetEnumerationInput(const EnumerationInput& input, const double box[6]) = 0;
  /// The number of geometry records of a kind.
  virtual vek_long CountGeometriesOfKind(vek_long kind, vek_long& count) = 0;

 protected:
  ~IVEKGeometryDatabase() = default;
};

/// Stable face keys: the first key of the face's body plus the face's position in its body.
class VEK_INTERFACE IVEKFacesKeyGenerator : public IVEKUnknown {
 public:
  /// 11 for a null face; 3 when the body or the face is unknown.
  virtual vek_long GetFaceKey(const GUID& bodyId, const boost::shared_ptr<IVEKTopolFace>& face, vek_long& faceKey) = 0;

 protected:
  ~IVEKFacesKeyGenerator() = default;
};

/// Fills the database's tables directly.
class VEK_INTERFACE IVEKGeometryDatabaseConverter : public IVEKUnknown {
 public:
  /// Removes records, face entries and caches and closes (an owned file: deletes) the backing file.
  virtual vek_long Reset() = 0;
  /// Replaces the primary bodies (their order defines the face keys) and registers them.
  virtual vek_long SetPrimaryBodies(const vek_shared_array<boost::shared_ptr<IVEKBody>>& bodies) = 0;
  /// Replaces the secondary bodies and registers them.
  virtual vek_long SetSecondaryBodies(const vek_shared_array<boost::shared_ptr<IVEKBody>>& bodies) = 0;
  /// Sets the domain box (minimum x, y, z, then maximum x, y, z).
  virtual vek_long SetBox(const double box[6]) = 0;
  /// Appends a geometry record with its collection, result bodies, kind, GUID, largest chord tolerance and faces.
  virtual vek_long AddGeometry(const vek_shared_array<GUID>& collectionIds,
                               const vek_shared_array<boost::shared_ptr<IVEKBody>>& collectionBodies,
                               const vek_shared_array<boost::shared_ptr<IVEKBody>>& bodies, vek_long kind,
                               const GUID& id, double maxDeviation, vek_long firstFaceNumber,
                               const vek_shared_array<vek_long>& faceNumbers) = 0;
  /// triangleData: 24 floats per triangle in the triangle-block layout (positions, normals, axes).
  virtual vek_long AddFace(const boost::shared_ptr<IVEKBody>& body, const boost::shared_ptr<IVEKTopolFace>& face,
                           vek_long faceKey, vek_long faceNumber, vek_long triangleCount, vek_long attribute,
                           const vek_shared_array<float>& triangleData,
                           const vek_shared_array<vek_long>& linkedFaceNumbers) = 0;
  /// Replaces the body GUIDs of each geometry record's group.
  virtual vek_long SetBodyGroups(const vek_shared_array<vek_shared_array<GUID>>& groups) = 0;
  /// Adds GUIDs to the flagged bodies.
  virtual vek_long AddFlaggedBodyIds(const vek_shared_array<GUID>& ids) = 0;

 protected:
  ~IVEKGeometryDatabaseConverter() = default;
};
