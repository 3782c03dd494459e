/*
 * Runs one assembly through the enumeration twice, with its shortcuts and without, and decides
 * whether the two results agree. Each run builds the solids anew and reduces the database to plain
 * views of records and face entries, so that results with different face numbers and ids can be
 * compared by geometry. The checks go from coarse to fine: volumes first, then the invariants of
 * each path alone, then the paths against each other. A fault that can be laid to the kernel's
 * Booleans, or a result that does not repeat, is kept apart from a real difference. A failing
 * assembly can then be reduced by dropping solids while it still fails.
 */
#include "tests/enumeration/differential/paths.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <sstream>

#include "bodies/body_geometry.h"
#include "database/database_parts.h"
#include "enumeration/enumeration.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"

namespace vek_differential {

namespace {

GUID GuidOf(const shared_ptr<IVEKBody>& body) {
  GUID id = guid_utils::null_guid();
  body->GetGUID(id);
  return id;
}

// A failed call resets the pointer, so callers need to test for null only.
shared_ptr<IVEKTopolBody> KernelOf(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernel;
  if (!body || body->GetTopolBody(kernel) != VEK_OK) kernel.reset();
  return kernel;
}

// A null body or a failed call gives an empty list, which callers can loop over or count without a
// test of their own.
std::vector<shared_ptr<IVEKTopolFace>> FacesOf(const shared_ptr<IVEKTopolBody>& body) {
  vek_shared_array<shared_ptr<IVEKTopolFace>> faces;
  if (!body || body->GetFaces(faces) != VEK_OK) return {};
  return std::vector<shared_ptr<IVEKTopolFace>>(faces.begin(), faces.end());
}

// The volume is the fourth of the mass properties. A body that cannot be measured gives 0, so it
// adds nothing to a sum and looks the same as a body without volume.
double Measure(const shared_ptr<IVEKTopolBody>& body) {
  boost::array<double, 4> properties = {{0, 0, 0, 0}};
  if (!body || body->GetMassProperties(1.0, properties) != VEK_OK) return 0.0;
  return properties[3];
}

// The bodies of a list: how many, their faces and their volume.
template <class Bodies>
void Describe(const Bodies& bodies, std::size_t& count, std::size_t& faces, double& volume) {
  // The outputs are set, not added to. A body without a kernel body is left out of all three, so a
  // path that loses one shows up as a lower count.
  count = 0;
  faces = 0;
  volume = 0.0;
  for (const shared_ptr<IVEKBody>& body : bodies) {
    const shared_ptr<IVEKTopolBody> kernel = KernelOf(body);
    if (!kernel) continue;
    ++count;
    faces += FacesOf(kernel).size();
    volume += Measure(kernel);
  }
}

// The area and the centroid of a stored triangle block.
void MeasureTriangles(vek::FaceTable& table, const FaceRecord& record, double& area, Point3& centroid) {
  area = 0.0;
  centroid = {0, 0, 0};
  vek_shared_array<float> positions, normals, first, second;
  if (table.ReadTriangles(record, positions, normals, first, second) != VEK_OK) return;
  // Each triangle takes nine floats, three corners of x, y, z. The bound leaves out an incomplete
  // triangle at the end: with 20 floats, two triangles are read.
  for (std::size_t t = 0; t + 9 <= positions.size(); t += 9) {
    const float* p = positions.data() + t;
    const double u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
    const double v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // Half the length of the cross product of two edges. Corners (0,0,0), (2,0,0), (0,3,0) give
    // the cross product (0,0,6) and the area 3; the centroid sum grows by 3 times the corner mean
    // (2/3, 1, 0).
    const double a = 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    area += a;
    for (std::size_t k = 0; k < 3; ++k) centroid[k] += a * (p[k] + p[3 + k] + p[6 + k]) / 3.0;
  }
  // The sum was weighted by area, so it is divided by the total here. Without any area the
  // centroid stays at the origin, instead of becoming NaN, which would fail every comparison.
  if (area > 0.0)
    for (double& c : centroid) c /= area;
}

double Distance(const Point3& a, const Point3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Two meshes of one region at one chord tolerance.
bool SameRegion(const EntryView& a, const EntryView& b, double size) {
  // `size` is the diagonal of the model. At size 10 the centroids may lie 0.01 apart, and mesh
  // areas of 100 and 98 just pass. The last term keeps a little room for faces whose area is close
  // to zero, where the relative part vanishes.
  return Distance(a.centroid, b.centroid) <= 1e-3 * size &&
         std::fabs(a.meshArea - b.meshArea) <= 0.02 * std::max(a.meshArea, b.meshArea) + 1e-9 * size * size;
}

// Two kernel faces of one region: a Boolean rebuilds a piece's surface, so its area may differ
// from the area the history gives by a little (seen: 2.7e-4 of it), as the volumes of one solid
// built by different Booleans do (seen: 2.2e-5).
constexpr double kSameArea = 1e-3;
constexpr double kSameVolume = 1e-4;

// Relative to the larger area, with a floor that grows with the model: two areas near 5 in a model
// of size 10 may differ by about 0.005.
bool SameArea(double a, double b, double size) {
  return std::fabs(a - b) <= kSameArea * std::max(a, b) + 1e-9 * size * size;
}

std::string Where(const EntryView& e) {
  std::ostringstream out;
  out.precision(6);
  out << (e.isRecordFace ? "record face" : "piece") << " " << e.number << " of record " << e.record;
  if (!e.isRecordFace) out << " (key " << e.key << ")";
  out << " at (" << e.centroid[0] << ", " << e.centroid[1] << ", " << e.centroid[2] << "), area " << e.area;
  return out.str();
}

// Pairs each entry of `wanted` with an entry of `offered` that `same` accepts, nearest first;
// returns the pairs (wanted, offered) and leaves the unpaired in the two lists.
std::vector<std::pair<const EntryView*, const EntryView*>> Pair(
    std::vector<const EntryView*>& wanted, std::vector<const EntryView*>& offered,
    const std::function<bool(const EntryView&, const EntryView&)>& same) {
  // The choice is greedy: each wanted entry takes its nearest among those still on offer, in list
  // order, and no later entry can win it back. The pairs point into the callers' entry lists,
  // which must outlive them.
  std::vector<std::pair<const EntryView*, const EntryView*>> pairs;
  for (auto w = wanted.begin(); w != wanted.end();) {
    auto best = offered.end();
    double nearest = HUGE_VAL;
    for (auto o = offered.begin(); o != offered.end(); ++o) {
      if (!same(**w, **o)) continue;
      // The sum of a length and an area has no meaning as a measure; it only ranks candidates that
      // `same` has already accepted. The area part separates candidates that share a centroid.
      const double d = Distance((*w)->centroid, (*o)->centroid) + std::fabs((*w)->area - (*o)->area);
      if (d < nearest) {
        nearest = d;
        best = o;
      }
    }
    if (best == offered.end()) {
      ++w;
      continue;
    }
    // The pair is stored before the erasing, which makes `best` invalid. Erasing from `wanted`
    // yields the next entry, so `w` is not advanced here.
    pairs.emplace_back(*w, *best);
    offered.erase(best);
    w = wanted.erase(w);
  }
  return pairs;
}

}  // namespace

// Does one complete run from solids to views. Nothing is shared with an earlier run, so the same
// assembly can be run again to see whether its result repeats.
PathOutcome RunPath(const AssemblySpec& assembly, bool fast, int threads) {
  PathOutcome outcome;
  // These settings lie outside the database and hold for whatever runs next, so runs must follow
  // one another and not overlap.
  VEK_System::SetBooleanShortcuts(fast);
  VEK_System::SetThreadCount(threads);
  std::vector<shared_ptr<IVEKBody>> bodies;
  std::vector<shared_ptr<IVEKTopolBody>> kernelBodies;
  for (const SolidSpec& solid : assembly.solids) {
    kernelBodies.push_back(MakeSolid(solid));
    if (!kernelBodies.back()) return outcome;
    bodies.push_back(VEK_Geometry::Instance(kernelBodies.back(), guid_utils::CreateUUID()));
  }
  const vek::Box box = vek::UnionBox(kernelBodies);
  double domain[6];
  box.ToMinMax(domain);
  const double diagonal =
      std::sqrt((domain[3] - domain[0]) * (domain[3] - domain[0]) + (domain[4] - domain[1]) * (domain[4] - domain[1]) +
                (domain[5] - domain[2]) * (domain[5] - domain[2]));
  // Taken from the solids before the domain is enlarged, so both paths are judged with the same
  // tolerances. A zero diagonal is replaced by 1, as the tolerances scale with it.
  outcome.size = diagonal > 0.0 ? diagonal : 1.0;
  if (assembly.domain.size() == 6) {
    std::copy(assembly.domain.begin(), assembly.domain.end(), domain);
  } else {
    // Solids with a box of 3 by 4 by 12 have the diagonal 13, so each side moves out by 1.3 and
    // the domain becomes 5.6 by 6.6 by 14.6. Its volume is recorded in this branch only, because a
    // domain given by the assembly may cut through the solids.
    for (int k = 0; k < 3; ++k) {
      domain[k] -= 0.1 * diagonal;
      domain[k + 3] += 0.1 * diagonal;
    }
    outcome.enclosingDomain = (domain[3] - domain[0]) * (domain[4] - domain[1]) * (domain[5] - domain[2]);
  }

  std::vector<GroupInput> groups;
  for (const GroupSpec& spec : assembly.groups) {
    GroupInput group;
    std::vector<GUID> ids;
    // Groups name bodies by id, and the ids are new in each run, so no comparison between runs may
    // rest on them.
    for (const int b : spec.bodies) ids.push_back(GuidOf(bodies[static_cast<std::size_t>(b)]));
    group.bodyIds.assign(ids.begin(), ids.end());
    group.kind = spec.kind;
    group.id = guid_utils::CreateUUID();
    groups.push_back(group);
  }
  EnumerationInput input;
  input.primaryBodies.assign(bodies.begin(), bodies.end());
  input.groups.assign(groups.begin(), groups.end());
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  db->SetEnumerationInput(input, domain);
  vek::DatabaseParts& parts = *vek::PartsOf(*db);

  vek::EnumerationEvents events;
  vek::EnumerationOptions options;
  // `fast` drives two switches, the Boolean shortcuts above and the face history here; the
  // described path has neither.
  options.useFaceHistory = fast;
  // Only the enumeration is timed; building the solids and reading the result stay outside.
  const auto start = std::chrono::steady_clock::now();
  outcome.result = vek::RunEnumeration(parts, events, options);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Set to the same values after either path, so that the faces, volumes and triangles below are
  // read alike for both.
  VEK_System::SetBooleanShortcuts(true);
  VEK_System::SetThreadCount(0);

  // A face counts as an input face by the address of its object, not by its shape. `kernelBodies`
  // lives to the end of the function and keeps the bodies from being released in the meantime.
  std::set<const IVEKTopolFace*> inputFaces;
  for (const shared_ptr<IVEKTopolBody>& kernel : kernelBodies)
    for (const shared_ptr<IVEKTopolFace>& face : FacesOf(kernel)) inputFaces.insert(face.get());
  std::set<vek_long> recordFaces;
  for (std::size_t r = 0; r < parts.records.Count(); ++r) {
    const CGeometryData& record = parts.records.At(r);
    RecordView view;
    view.kind = record.kind;
    view.suspect = record.suspect;
    Describe(record.bodies, view.bodies, view.faces, view.volume);
    if (r == 0)
      Describe(static_cast<const CBodyList&>(record.collection), view.remainderBodies, view.remainderFaces,
               view.remainderVolume);
    // The first record of kind 0 unites the first group's solids with those of the kind-0 groups
    // right after it, clipped to the domain: their faces on the domain's sides come from no input.
    const bool firstUnion = r == 0 && record.kind == 0 && !assembly.groups.empty();
    // Counts the leading groups that went into the first record. Groups of kinds 0, 0, 5 give 2,
    // and then the record is no plain union of the first group's solids, so `unionOfInputs` stays
    // false.
    std::size_t united = firstUnion ? 1 : 0;
    while (firstUnion && united < assembly.groups.size() && assembly.groups[united].kind == 0) ++united;
    view.unionOfInputs = firstUnion && united == 1;
    // Compares counts alone, which holds as long as a group names no solid twice.
    view.allSolids = view.unionOfInputs && assembly.groups.front().bodies.size() == assembly.solids.size();
    for (std::size_t g = 0; g < united; ++g)
      for (const int b : assembly.groups[g].bodies) {
        const double volume = Measure(kernelBodies[static_cast<std::size_t>(b)]);
        // A union is at least as large as its largest solid and at most as large as all of them
        // together: solids of 8 and 3 allow 8 to 11. Solids of later groups may be cut by the
        // domain, so they raise only the upper bound.
        if (g == 0) view.largestInput = std::max(view.largestInput, volume);
        view.inputsTogether += volume;
      }
    outcome.records.push_back(view);
    recordFaces.insert(record.faceNumbers.begin(), record.faceNumbers.end());
  }
  for (const FaceEntry& entry : parts.faces.Entries()) {
    EntryView view;
    view.number = entry.faceNumber;
    for (std::size_t r = 0; r < parts.records.Count(); ++r)
      if (parts.records.HoldsFaceNumber(r, entry.faceNumber)) view.record = r;
    view.isRecordFace = recordFaces.count(entry.faceNumber) != 0;
    view.key = entry.faceKey;
    if (entry.record) {
      view.attribute = entry.record->attribute;
      view.links = entry.record->linkedFaceNumbers;
      MeasureTriangles(parts.faces, *entry.record, view.meshArea, view.centroid);
    }
    view.inputFace = inputFaces.count(entry.face.get()) != 0;
    if (entry.face) entry.face->GetArea(view.area);
    outcome.entries.push_back(view);
  }
  return outcome;
}

// Works in stages, and each stage returns on a difference, because the next one relies on its
// agreement: first the result and the number of records, then their figures, then the record
// faces, then the pieces. `wholeInputFaces` is added to, not reset.
std::vector<std::string> Compare(const PathOutcome& fast, const PathOutcome& described, std::size_t& wholeInputFaces) {
  std::vector<std::string> differences;
  const auto differ = [&](const std::string& text) { differences.push_back(text); };
  if (fast.result != described.result) {
    differ("result " + std::to_string(fast.result) + " against " + std::to_string(described.result));
    return differences;
  }
  if (fast.records.size() != described.records.size()) {
    differ(std::to_string(fast.records.size()) + " records against " + std::to_string(described.records.size()));
    return differences;
  }
  const double size = described.size;
  for (std::size_t r = 0; r < described.records.size(); ++r) {
    const RecordView& a = fast.records[r];
    const RecordView& b = described.records[r];
    const std::string name = "record " + std::to_string(r);
    if (a.kind != b.kind) differ(name + ": kind " + std::to_string(a.kind) + " against " + std::to_string(b.kind));
    if (a.bodies != b.bodies || a.faces != b.faces)
      differ(name + ": " + std::to_string(a.bodies) + " bodies of " + std::to_string(a.faces) + " faces against " +
             std::to_string(b.bodies) + " of " + std::to_string(b.faces));
    // For volumes near 1000 a difference of up to 0.1 passes. The small constant lets two volumes
    // of almost nothing agree.
    if (std::fabs(a.volume - b.volume) > kSameVolume * std::max(a.volume, b.volume) + 1e-9)
      differ(name + ": volume " + std::to_string(a.volume) + " against " + std::to_string(b.volume));
    if (a.remainderBodies != b.remainderBodies || a.remainderFaces != b.remainderFaces)
      differ(name + ": domain remainder of " + std::to_string(a.remainderBodies) + " bodies, " +
             std::to_string(a.remainderFaces) + " faces against " + std::to_string(b.remainderBodies) + ", " +
             std::to_string(b.remainderFaces));
    if (std::fabs(a.remainderVolume - b.remainderVolume) >
        kSameVolume * std::max(a.remainderVolume, b.remainderVolume) + 1e-9)
      differ(name + ": domain remainder volume " + std::to_string(a.remainderVolume) + " against " +
             std::to_string(b.remainderVolume));
  }
  if (!differences.empty()) return differences;

  // The record faces, paired by where they lie: the described path's face number to the fast one's.
  std::map<vek_long, vek_long> numberOf;
  // The paths may number their faces differently, so record faces are matched by region within the
  // same record, and the map carries the match over to the links of the pieces.
  for (std::size_t r = 0; r < described.records.size(); ++r) {
    std::vector<const EntryView*> wanted, offered;
    for (const EntryView& e : described.entries)
      if (e.isRecordFace && e.record == r) wanted.push_back(&e);
    for (const EntryView& e : fast.entries)
      if (e.isRecordFace && e.record == r) offered.push_back(&e);
    for (const auto& pair :
         Pair(wanted, offered, [&](const EntryView&w, const EntryView&o) { return SameRegion(w, o, size); }))
      numberOf[pair.first->number] = pair.second->number;
    // Pair has removed whatever it matched, so what is left in either list has no partner on the
    // other path.
    for (const EntryView* e : wanted) differ("only on the described path: " + Where(*e));
    for (const EntryView* e : offered) differ("only on the fast path: " + Where(*e));
  }
  if (!differences.empty()) return differences;

  // The pieces, paired by key, record face and where they lie.
  const auto mapped = [&](const EntryView& e) {
    std::vector<vek_long> links;
    // Translates a described link into the fast path's numbering. With 7 matched to 12 and 4 to
    // 15, the links {7, 4} become {12, 15}. Sorting makes their order irrelevant, and a link to
    // anything but a matched record face becomes -1.
    for (const vek_long link : e.links) links.push_back(numberOf.count(link) ? numberOf.at(link) : -1);
    std::sort(links.begin(), links.end());
    return links;
  };
  std::vector<const EntryView*> wanted, offered;
  for (const EntryView& e : described.entries)
    if (!e.isRecordFace) wanted.push_back(&e);
  for (const EntryView& e : fast.entries)
    if (!e.isRecordFace) offered.push_back(&e);
  // The key and the links must agree as well as the place, because several pieces can cover the
  // same region, one from each solid that has a face there.
  const auto pairs = Pair(wanted, offered, [&](const EntryView& w, const EntryView& o) {
    std::vector<vek_long> links = o.links;
    std::sort(links.begin(), links.end());
    return w.key == o.key && w.record == o.record && mapped(w) == links && SameRegion(w, o, size);
  });
  for (const EntryView* e : wanted) differ("only on the described path: " + Where(*e));
  for (const EntryView* e : offered) differ("only on the fast path: " + Where(*e));
  for (const auto& pair : pairs) {
    const EntryView& b = *pair.first;
    const EntryView& a = *pair.second;
    if (a.attribute != b.attribute)
      differ(Where(a) + ": attribute " + std::to_string(a.attribute) + " against " + std::to_string(b.attribute));
    if (a.inputFace != b.inputFace) {
      // The history knows a piece to be the whole input face where the Boolean's rebuilt piece
      // misses the face's area by a little.
      if (a.inputFace && std::fabs(a.area - b.area) <= 1e-3 * a.area) {
        ++wholeInputFaces;
      } else {
        differ(Where(a) + ": entered as " + (a.inputFace ? "the input face" : "a piece") + " against " +
               (b.inputFace ? "the input face" : "a piece"));
      }
    } else if (!SameArea(a.area, b.area, size)) {
      differ(Where(a) + ": area against " + std::to_string(b.area));
    }
  }
  return differences;
}

// Needs no second path: it holds the measured volumes against bounds that follow from the solids
// and the domain alone.
std::vector<std::string> CheckVolumes(const PathOutcome& outcome) {
  std::vector<std::string> wrong;
  for (std::size_t r = 0; r < outcome.records.size(); ++r) {
    const RecordView& record = outcome.records[r];
    if (record.suspect) wrong.push_back("record " + std::to_string(r) + ": marked suspect by the kernel's check");
    // The first record and its remainder must fill the domain between them. In a domain of 1000, a
    // record of 400 needs a remainder of 600 to within 0.001.
    if (r == 0 && outcome.enclosingDomain > 0.0 &&
        std::fabs(record.volume + record.remainderVolume - outcome.enclosingDomain) > 1e-6 * outcome.enclosingDomain)
      wrong.push_back("record 0: a domain remainder of volume " + std::to_string(record.remainderVolume) + " beside " +
                      std::to_string(record.volume) + " in a domain of " + std::to_string(outcome.enclosingDomain));
    // Inputs are summed for a first record of kind 0 only; for other records there is nothing to
    // hold the volume against.
    if (record.inputsTogether == 0.0) continue;
    const double slack = 1e-6 * record.inputsTogether;
    if (record.volume < record.largestInput - slack || record.volume > record.inputsTogether + slack)
      wrong.push_back("record " + std::to_string(r) + ": a union of volume " + std::to_string(record.volume) +
                      " of solids of " + std::to_string(record.largestInput) + " at most and " +
                      std::to_string(record.inputsTogether) + " together");
  }
  return wrong;
}

// Tests what must hold within a single result, so it can judge the fast path even where the
// described one is no use as a reference.
std::vector<std::string> CheckInvariants(const AssemblySpec& assembly, const PathOutcome& outcome) {
  std::vector<std::string> broken;
  if (outcome.result != VEK_OK) {
    broken.push_back("result " + std::to_string(outcome.result));
    return broken;
  }
  std::map<vek_long, const EntryView*> byNumber;
  for (const EntryView& e : outcome.entries) byNumber[e.number] = &e;
  // Sums, for each record face number, the areas of the pieces linked with it.
  std::map<vek_long, double> covered;
  for (const EntryView& e : outcome.entries) {
    // The triangles of a face cover the face, at the chord tolerance.
    if (std::fabs(e.meshArea - std::fabs(e.area)) > 0.02 * std::fabs(e.area) + 1e-9 * outcome.size * outcome.size) {
      std::ostringstream text;
      text << Where(e) << ": triangles of area " << e.meshArea;
      broken.push_back(text.str());
    }
    if (e.isRecordFace) continue;
    for (const vek_long link : e.links) {
      const auto target = byNumber.find(link);
      if (target == byNumber.end() || !target->second->isRecordFace) {
        broken.push_back(Where(e) + ": linked with " + std::to_string(link) + ", no record face");
        continue;
      }
      // Links must run both ways: a piece that names a record face must be found among that face's
      // own links.
      const std::vector<vek_long>& back = target->second->links;
      if (std::find(back.begin(), back.end(), e.number) == back.end())
        broken.push_back(Where(e) + ": record face " + std::to_string(link) + " does not link it back");
      // The whole area goes to each linked face, so a piece linked with two record faces counts
      // fully for both.
      covered[link] += e.area;
    }
  }
  // Each face of a union came from the input faces it lies on: they cover it at least once, and,
  // where no two solids share volume and every solid is in the union, exactly once (no face of one
  // solid then lies on another's the same way).
  for (const EntryView& e : outcome.entries) {
    if (!e.isRecordFace || e.record >= outcome.records.size() || !outcome.records[e.record].unionOfInputs) continue;
    const double area = covered.count(e.number) ? covered.at(e.number) : 0.0;
    const double slack = 1e-4 * std::fabs(e.area) + 1e-9 * outcome.size * outcome.size;
    const bool once = assembly.touchingOnly && outcome.records[e.record].allSolids;
    // For a face of area 10, pieces of 6 and 4 pass and a sum of 9 is always broken. A sum of 12
    // is broken only under `once`, since otherwise faces of overlapping solids may lie on each
    // other and cover it twice.
    if (area < std::fabs(e.area) - slack || (once && area > std::fabs(e.area) + slack)) {
      std::ostringstream text;
      text << Where(e) << ": covered " << area / std::fabs(e.area) << " times";
      broken.push_back(text.str());
    }
  }
  return broken;
}

CaseOutcome RunCase(const AssemblySpec& assembly, int fastThreads) {
  CaseOutcome outcome;
  const PathOutcome fast = RunPath(assembly, true, fastThreads);
  // The described path stays on one thread whatever was asked for, so a difference that comes from
  // threading alone shows up too.
  const PathOutcome described = RunPath(assembly, false, 1);
  outcome.fastSeconds = fast.seconds;
  outcome.describedSeconds = described.seconds;
  outcome.entries = described.entries.size();
  for (const PathOutcome* path : {&fast, &described})
    for (const std::string& text : CheckVolumes(*path))
      outcome.wrongVolumes.push_back((path == &fast ? "fast path: " : "described path: ") + text);
  // A wrong volume on either path ends the case without differences, so it is not counted as a
  // failure of the enumeration.
  if (!outcome.wrongVolumes.empty()) return outcome;
  // Where the described path breaks an invariant, the kernel's Booleans got it wrong (a common of
  // two faces on one sphere with no area, say): the fast path is held against the invariants alone.
  outcome.describedBroken = CheckInvariants(assembly, described);
  if (outcome.describedBroken.empty()) outcome.differences = Compare(fast, described, outcome.wholeInputFaces);
  const std::vector<std::string> fastBroken = CheckInvariants(assembly, fast);
  // The fast path may break as many invariants as the described one: 2 against 2 passes, while 3
  // against 2 reports all three. Where the described path breaks none, a single broken one is
  // enough.
  if (fastBroken.size() > outcome.describedBroken.size())
    for (const std::string& text : fastBroken) outcome.differences.push_back("fast path: " + text);
  // The repeat runs double the cost, so they are made only when a failure is about to be reported
  // and the described path kept its invariants.
  if (outcome.differences.empty() || !outcome.describedBroken.empty()) return outcome;
  // The kernel's general Boolean does not always give the same result for the same solids in one
  // process (solids that touch along a line): a path that parts from itself tells nothing.
  std::size_t ignored = 0;
  const PathOutcome describedAgain = RunPath(assembly, false, 1);
  const PathOutcome fastAgain = RunPath(assembly, true, fastThreads);
  // Each path is compared with its own first run. If either one parts from itself, all differences
  // move to `unstable` and the case no longer fails. `ignored` keeps these comparisons out of the
  // count of whole input faces.
  if (!Compare(describedAgain, described, ignored).empty() || !Compare(fastAgain, fast, ignored).empty()) {
    outcome.unstable = outcome.differences;
    outcome.differences.clear();
  }
  return outcome;
}

// The caller is expected to pass an assembly for which `fails` holds; it is not tested here, and
// comes back unchanged if no solid can go.
AssemblySpec Shrink(const AssemblySpec& assembly, const std::function<bool(const AssemblySpec&)>& fails) {
  AssemblySpec smallest = assembly;
  bool smaller = true;
  while (smaller && smallest.solids.size() > 1) {
    smaller = false;
    // After each solid dropped the search starts again from the first, because one that was needed
    // before may have become dispensable. Five solids cost at most 5 + 4 + 3 + 2 = 14 calls of
    // `fails`.
    for (std::size_t s = 0; s < smallest.solids.size(); ++s) {
      const AssemblySpec candidate = Without(smallest, s);
      // A candidate whose last group went with the solid is passed over without a run.
      if (candidate.groups.empty() || !fails(candidate)) continue;
      smallest = candidate;
      smaller = true;
      break;
    }
  }
  // No further single solid could be dropped, though dropping two at once might still have left a
  // failing assembly.
  return smallest;
}

}  // namespace vek_differential
