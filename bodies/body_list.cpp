/*
 * Runs Booleans over whole lists by unpacking the body handles into kernel bodies, passing those
 * to the kernel and wrapping what comes back. CollectTopolBodies is the way in and AppendWrapped
 * the way out; Unite and Combine rebuild the list between them. Comparisons go by GUID, not by
 * handle. The GUID set of CBodiesCollection is kept apart from its list, so changing one does not
 * update the other.
 */
#include "bodies/body_list.h"

#include <cmath>

#include "bodies/body_geometry.h"
#include "bodies/kernel_boolean.h"
#include "object_model/boost_names.h"
#include "vek/body_object.h"

namespace {

using vek::GuidOf;

std::size_t CountBodies(const CBodyList& list) {
  std::size_t n = 0;
  for (const auto& body : list)
    if (body) ++n;
  return n;
}

// Wraps every result kernel body as a body (the living one of that kernel body, or a new one
// with a new GUID) and appends it.
void AppendWrapped(const vek_shared_array<shared_ptr<IVEKTopolBody>>& results, CBodyList& list) {
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The null GUID tells Wrap to leave a new object's own GUID alone. An empty result slot gives
    // a null body and is dropped.
    shared_ptr<IVEKBody> body = CBody::Wrap(results[i], guid_utils::null_guid());
    if (body) list.push_back(body);
  }
}

void VisitAll(const CBodyList& list, const vek::BodyVisitor& visit) {
  for (const auto& body : list) visit(body);
}

// Copies the handles from index `first` on: three bodies with `first` 1 give two slots, bodies[1]
// landing in array[0]. The array stays empty when nothing is left.
vek_shared_array<shared_ptr<IVEKTopolBody>> ToArray(const std::vector<shared_ptr<IVEKTopolBody>>& bodies,
                                                    std::size_t first) {
  vek_shared_array<shared_ptr<IVEKTopolBody>> array;
  if (bodies.size() > first) {
    array.resize(bodies.size() - first);
    for (std::size_t i = first; i < bodies.size(); ++i) array[i - first] = bodies[i];
  }
  return array;
}

}  // namespace

bool CBodyList::IsEqual(const CBodyList& other) const {
  if (CountBodies(*this) != CountBodies(other)) return false;
  set_guid mine;
  for (const auto& body : *this)
    if (body) mine.insert(GuidOf(body));
  // With equal counts and no repeated GUIDs, looking up one way is enough.
  for (const auto& body : other)
    if (body && mine.count(GuidOf(body)) == 0) return false;
  return true;
}

void CBodyList::CopyTo(CBodyList& target) const {
  // Cleared before this list is read, so `target` must be a different list.
  target.clear();
  for (const auto& body : *this) {
    if (!body) continue;
    shared_ptr<IVEKBody> copy;
    if (body->Copy(copy) == VEK_OK && copy) target.push_back(copy);
  }
}

// Bodies without a kernel body, or whose copy fails, are skipped, so positions in `out` need not
// match positions in the list.
void CBodyList::CollectTopolBodies(std::vector<shared_ptr<IVEKTopolBody>>& out, bool copy) const {
  for (const auto& body : *this) {
    if (!body) continue;
    shared_ptr<IVEKTopolBody> topol;
    if (body->GetTopolBody(topol) != VEK_OK || !topol) continue;
    if (copy) {
      shared_ptr<IVEKTopolBody> twin;
      if (topol->Copy(twin) != VEK_OK || !twin) continue;
      topol = twin;
    }
    out.push_back(topol);
  }
}

std::size_t CBodyList::Unite(bool& failed, const vek::BodyVisitor& visit) {
  failed = false;
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  CollectTopolBodies(kernelBodies, false);
  // The collected handles keep the kernel bodies alive from here on. A wrapper held only by this
  // list dies now, and its kernel body, if it comes back, gets a new GUID.
  clear();
  vek_shared_array<shared_ptr<IVEKTopolBody>> results;
  if (kernelBodies.size() >= 2) {
    vek_long error = 0;
    vek::KernelBoolean(kernelBodies[0], eVEKBooleanUnion, ToArray(kernelBodies, 1), error, results);
    if (error != 0) failed = true;
  } else {
    // A lone body needs no Boolean and passes straight through; an empty list stays empty.
    results = ToArray(kernelBodies, 0);
  }
  kernelBodies.clear();
  AppendWrapped(results, *this);
  VisitAll(*this, visit);
  return size();
}

std::size_t CBodyList::Combine(const vek_long& operation, CBodyList& tools, bool& failed,
                               const vek::BodyVisitor& visit) {
  failed = false;
  if (operation == eVEKBooleanUnion) {
    // A union needs no sides: the tools join the list and everything is united in one call.
    insert(end(), tools.begin(), tools.end());
    Unite(failed, visit);
  } else {
    Unite(failed, visit);
    tools.Unite(failed, visit);
    std::vector<shared_ptr<IVEKTopolBody>> targets;
    CollectTopolBodies(targets, false);
    clear();
    for (const auto& target : targets) {
      std::vector<shared_ptr<IVEKTopolBody>> toolBodies;
      // Fresh copies for each target, so the tools' own kernel bodies are not handed to the
      // Boolean.
      tools.CollectTopolBodies(toolBodies, true);
      vek_long error = 0;
      vek_shared_array<shared_ptr<IVEKTopolBody>> results;
      vek::KernelBoolean(target, operation, ToArray(toolBodies, 0), error, results);
      if (error != 0) failed = true;
      AppendWrapped(results, *this);
    }
  }
  tools.clear();
  // Unite has already visited its results, so a united body is visited again here; `visit` must
  // bear repeated calls.
  VisitAll(*this, visit);
  return size();
}

vek::Box CBodyList::GetBox() const {
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  CollectTopolBodies(kernelBodies, false);
  return vek::UnionBox(kernelBodies);
}

double CBodyList::GetDiagonal() const { return GetBox().Diagonal(); }

void CBodiesCollection::AddBodyId(const GUID& id) { bodyGuids.insert(id); }

void CBodiesCollection::AddBodyIds(const CBodyList& list) {
  for (const auto& body : list)
    if (body) bodyGuids.insert(GuidOf(body));
}

bool CBodiesCollection::ContainsBody(const GUID& id) const { return bodyGuids.count(id) != 0; }

bool CBodiesCollection::HasSameBodies(const CBodyList& list) const {
  if (bodyGuids.size() != CountBodies(list)) return false;
  for (const auto& body : list)
    if (body && bodyGuids.count(GuidOf(body)) == 0) return false;
  return true;
}
