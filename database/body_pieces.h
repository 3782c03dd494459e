// Which pieces of a body, or of the domain block, lie in each geometry record.
#pragma once

#include <vector>

#include "bodies/body_list.h"
#include "object_model/boost_names.h"

class CGeometryData;

namespace vek {

struct DatabaseParts;

// The GUID under which the pieces of the domain block are cached.
const GUID& DomainBodyId();

// GetBodyPieces of the database: pieces are computed with kernel Booleans once per body and
// geometry record, cached in the piece caches' `bodyPieces`, and every body a Boolean makes is
// registered.
class BodyPieceQuery {
 public:
  explicit BodyPieceQuery(DatabaseParts& parts) : parts_(parts) {}

  // The pieces of `body` (the domain block when null) at record `geometryIndex`: 11 for an index
  // outside 0 to the record count; the count itself gives no pieces. `pieces` is replaced on
  // success (emptied when there are none) and untouched otherwise. A domain block that cannot be
  // made, or a body whose kernel body cannot be had, gives its code and leaves the cache element to
  // be computed by a later call.
  vek_long Run(const shared_ptr<IVEKBody>& body, vek_long geometryIndex,
               vek_shared_array<shared_ptr<IVEKBody>>& pieces);

 private:
  using Element = shared_ptr<CBodyList>;

  vek_long Compute(const shared_ptr<IVEKBody>& body, vek_long g, vek_long introducedAt, std::vector<Element>& entry);
  // The common parts of `body` with the bodies of record g's collection whose boxes meet its box.
  void OverlapPieces(const shared_ptr<IVEKBody>& body, const CGeometryData& record, CBodyList& pieces, bool& failed);
  // `body` less the result bodies of record 0, or its common part with the record's collection
  // when that subtraction failed.
  void RemainderPieces(const shared_ptr<IVEKBody>& body, const CGeometryData& record, CBodyList& pieces, bool& failed);
  // Appends the body's part inside the domain box: the body itself where its box lies in the box,
  // else its common part with a block of the box. The code of a block that cannot be made.
  vek_long PartInDomain(const shared_ptr<IVEKBody>& body, CBodyList& pieces);
  // Appends bodies of the same shapes as `bodies`, each under a new GUID, registered, as the
  // Booleans that would give them back whole do; false (nothing appended) when one cannot be copied.
  bool KeepLikePieces(const CBodyList& bodies, CBodyList& pieces);
  // Once the pieces of elements 0 to g hold the body's whole measure, the later records give none.
  void AccountForMeasure(double measure, vek_long g, std::vector<Element>& entry) const;
  // A copy of `body` combined with `tools`; the results are appended to `pieces` unless the kernel
  // reported a failure, which `failed` then tells.
  void CombineCopy(const shared_ptr<IVEKBody>& body, vek_long operation, CBodyList& tools, CBodyList& pieces,
                   bool& failed);

  DatabaseParts& parts_;
};

}  // namespace vek
