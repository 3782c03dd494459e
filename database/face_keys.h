// Face keys: a face's key is its body's first key plus the face's position in the body. The first
// keys are handed out to the primary bodies in order, each body taking as many keys as it has
// faces, the first body starting at 1.
#pragma once

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>

#include "bodies/body_list.h"
#include "object_model/boost_names.h"

struct FaceKeyBase {
  GUID bodyId;
  vek_long firstKey;
};

namespace vek {

class DatabaseArchive;

namespace tags {
struct ByBody {};
struct ByFirstKey {};
}  // namespace tags

using FaceKeyBases = boost::multi_index::multi_index_container<
    FaceKeyBase,
    boost::multi_index::indexed_by<
        boost::multi_index::ordered_unique<boost::multi_index::tag<tags::ByBody>,
                                           boost::multi_index::member<FaceKeyBase, GUID, &FaceKeyBase::bodyId>,
                                           guid_utils::compare>,
        boost::multi_index::ordered_unique<boost::multi_index::tag<tags::ByFirstKey>,
                                           boost::multi_index::member<FaceKeyBase, vek_long, &FaceKeyBase::firstKey>>>>;

class FaceKeys {
 public:
  const FaceKeyBases& Bases() const { return bases_; }
  bool Empty() const { return bases_.empty(); }
  void Clear() { bases_.clear(); }

  // The key of `face` of the body `bodyId`; the first keys are handed out to `primaryBodies` when
  // there are none yet. 11 for a null face, 3 (key -1) for a body without first key or a face that
  // is not its body's.
  vek_long KeyOf(const GUID& bodyId, const shared_ptr<IVEKTopolFace>& face, const CBodyList& primaryBodies,
                 vek_long& faceKey);
  // The body and first key that a key belongs to: false below the first body's first key.
  bool BaseOf(vek_long faceKey, GUID& bodyId, vek_long& firstKey) const;

  // The face key section.
  void Serialize(DatabaseArchive& archive);

 private:
  void HandOut(const CBodyList& primaryBodies);

  FaceKeyBases bases_;
};

}  // namespace vek
