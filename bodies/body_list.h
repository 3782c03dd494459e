// Ordered lists of bodies and their Boolean operations as wholes.
#pragma once

#include <list>
#include <vector>

#include <boost/function.hpp>

#include "object_model/boost_names.h"
#include "utils/box.h"
#include "vek/body.h"

namespace vek {
using BodyVisitor = boost::function<void(const shared_ptr<IVEKBody>&)>;

// The body's GUID; the null GUID for a null handle.
inline GUID GuidOf(const shared_ptr<IVEKBody>& body) {
  GUID id = guid_utils::null_guid();
  if (body) body->GetGUID(id);
  return id;
}
}  // namespace vek

// An ordered list of body handles; null handles are allowed and skipped where it matters.
class CBodyList : public std::list<shared_ptr<IVEKBody>> {
 public:
  using std::list<shared_ptr<IVEKBody>>::list;
  virtual ~CBodyList() = default;
  CBodyList() = default;
  CBodyList(const CBodyList&) = default;
  CBodyList& operator=(const CBodyList&) = default;

  // Same number of bodies, and every body GUID of `other` is the GUID of some body here (order
  // ignored). Null handles are absent bodies: they are neither counted nor matched.
  bool IsEqual(const CBodyList& other) const;
  // Replaces target's content with copies (same GUIDs) of this list's bodies; failed copies are left out.
  void CopyTo(CBodyList& target) const;
  // Appends the kernel bodies (or kernel copies of them) of this list's bodies to `out`.
  void CollectTopolBodies(std::vector<shared_ptr<IVEKTopolBody>>& out, bool copy) const;
  // Replaces the list by the union of its bodies; `failed` tells whether the kernel raised its flag.
  std::size_t Unite(bool& failed, const vek::BodyVisitor& visit);
  // Combines the list with the bodies of `tools` by a Boolean operation code; empties `tools`.
  std::size_t Combine(const vek_long& operation, CBodyList& tools, bool& failed, const vek::BodyVisitor& visit);
  // The box enclosing the kernel boxes of the bodies; all zeros without kernel bodies.
  vek::Box GetBox() const;
  double GetDiagonal() const;
};

// A body list with an ordered set of body GUIDs for fast membership tests.
class CBodiesCollection : public CBodyList {
 public:
  set_guid bodyGuids;

  void AddBodyId(const GUID& id);
  // Null handles are skipped.
  void AddBodyIds(const CBodyList& list);
  bool ContainsBody(const GUID& id) const;
  // Whether bodyGuids holds exactly the GUIDs of the list's bodies; null handles are absent bodies.
  bool HasSameBodies(const CBodyList& list) const;
};
