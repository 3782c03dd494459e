// Which body pieces of each geometry record belong to a face, whole or split by the query bodies.
#pragma once

#include <vector>

#include "bodies/body_list.h"
#include "object_model/boost_names.h"

namespace vek {

struct DatabaseParts;

// GetFaceBodyPiecesSplit and GetFaceBodyPieces of the database. A face becomes a sheet body of its
// own (split by the query bodies for the first); the GUIDs of those parts are cached per face key
// in `faceBodyIdCache` (outside or whole) and `faceBodyIdCache2` (inside), and their pieces at
// every record in `bodyPieces`.
class FacePieceQuery {
 public:
  explicit FacePieceQuery(DatabaseParts& parts) : parts_(parts) {}

  // The pieces at record g of the face's parts outside and inside the query bodies. A split that
  // the kernel could not make gives 3: outputs unchanged, nothing cached.
  vek_long Split(const shared_ptr<IVEKTopolFace>& face, vek_long g,
                 vek_shared_array<shared_ptr<IVEKBody>>& outsidePieces,
                 vek_shared_array<shared_ptr<IVEKBody>>& insidePieces);
  // The pieces at record g of the whole face (of all its cached parts, when it was split).
  vek_long Whole(const shared_ptr<IVEKTopolFace>& face, vek_long g, vek_shared_array<shared_ptr<IVEKBody>>& pieces);
  // Drops both face caches, and the pieces of the parts they name, when the query bodies changed.
  void RefreshFaceCaches();

 private:
  vek_long FaceKey(const shared_ptr<IVEKTopolFace>& face);
  // The face's own sheet body with a new GUID: 0 and a null body when the kernel makes none.
  vek_long MakeFaceBody(const shared_ptr<IVEKTopolFace>& face, shared_ptr<IVEKBody>& body);
  // Splits the face body into its parts outside and inside `queries` (copies of the query bodies,
  // used up): 0, or 3 when a copy or a Boolean failed and the parts are unknown.
  vek_long SplitByQueries(const shared_ptr<IVEKBody>& faceBody, CBodyList& queries, CBodyList& outside,
                          CBodyList& inside);
  // Computes the pieces of every part at every record and adds the parts' GUIDs to `ids`; the
  // first failure code, or 0.
  vek_long FillPieces(const CBodyList& parts, set_guid& ids);
  // The cached pieces at record g of the parts named by `ids`, in GUID order.
  std::vector<shared_ptr<IVEKBody>> CollectPieces(const set_guid& ids, vek_long g) const;
  // Removes the cached pieces of parts that no face cache will name.
  void ForgetPieces(const set_guid& ids);

  DatabaseParts& parts_;
};

}  // namespace vek
