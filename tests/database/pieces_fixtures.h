// Databases for the piece queries, built by an enumeration, by the converter and from a file, and
// what the tests measure of their answers.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bodies/kernel_boolean.h"
#include "tests/enumeration/enumeration_fixtures.h"
#include "vek/body_object.h"

namespace vek_test {

const double kPi = 3.14159265358979323846;

// Counts the kernel Booleans that the module runs while it lives.
class BooleanCounter {
 public:
  int count = 0;

 private:
  vek::ScopedBooleanObserver observer_{[this](const shared_ptr<IVEKTopolBody>&, vek_long,
                                              const vek_shared_array<shared_ptr<IVEKTopolBody>>&) { ++count; }};
};

inline shared_ptr<IVEKBody> Wrap(const shared_ptr<IVEKTopolBody>& kernelBody) {
  return VEK_Geometry::Instance(kernelBody, guid_utils::CreateUUID());
}

// The sheet body of face `index` of a kernel body.
inline shared_ptr<IVEKBody> SheetOf(const shared_ptr<IVEKTopolBody>& kernelBody, std::size_t index) {
  shared_ptr<IVEKTopolBody> sheet;
  FacesOf(kernelBody).at(index)->MakeFaceBody(sheet);
  return Wrap(sheet);
}

// The volumes of solids and the areas of sheets, summed.
inline double Measure(const std::vector<shared_ptr<IVEKBody>>& bodies) {
  double total = 0.0;
  for (const shared_ptr<IVEKBody>& body : bodies) {
    shared_ptr<IVEKTopolBody> kernelBody;
    if (body && body->GetTopolBody(kernelBody) == VEK_OK && kernelBody) total += MeasureOf(kernelBody);
  }
  return total;
}

inline double Measure(const vek_shared_array<shared_ptr<IVEKBody>>& bodies) { return Measure(Vector(bodies)); }

inline vek_shared_array<shared_ptr<IVEKBody>> Pieces(CGeometryDB& db, const shared_ptr<IVEKBody>& body, vek_long g) {
  vek_shared_array<shared_ptr<IVEKBody>> pieces;
  EXPECT_EQ(VEK_OK, db.GetBodyPieces(body, g, pieces)) << "geometry " << g;
  return pieces;
}

// Records added one by one through the converter, in a domain box.
struct ConvertedDatabase {
  shared_ptr<CGeometryDB> db = NewDatabase();

  explicit ConvertedDatabase(const std::array<double, 6>& box) { db->SetBox(box.data()); }

  void AddRecord(vek_long kind, const std::vector<GUID>& collectionIds,
                 const std::vector<shared_ptr<IVEKBody>>& collection, const std::vector<shared_ptr<IVEKBody>>& bodies) {
    db->AddGeometry(Array(collectionIds), Array(collection), Array(bodies), kind, guid_utils::CreateUUID(), 0.0, 0,
                    vek_shared_array<vek_long>());
  }
};

// Two overlapping boxes A and B (volume 15 together) in a kind-0 group, then a cylinder C apart
// from them (volume 2 pi) in a kind-1 group, in a domain of volume 2000.
struct TwoGroupModel {
  EnumerationFixture run;
  shared_ptr<IVEKBody> a, b, c;
  static constexpr double kDomainVolume = 2000.0;

  TwoGroupModel() {
    a = run.AddPrimary(RealBox({0, 0, 0}, {2, 2, 2}));
    b = run.AddPrimary(RealBox({1, 1, 1}, {3, 3, 3}));
    c = run.AddPrimary(RealCylinder({10, 0, 0}, {0, 0, 1}, 1, 2));
    run.AddGroup(0, {a, b});
    run.AddGroup(1, {c});
    const double box[6] = {-5, -5, -5, 15, 5, 5};
    std::copy(box, box + 6, run.box);
  }
};

enum class Source { Enumerated, Converted, Reopened };

inline std::string SourceName(Source source) {
  switch (source) {
    case Source::Enumerated:
      return "Enumerated";
    case Source::Converted:
      return "Converted";
    case Source::Reopened:
      return "Reopened";
  }
  return "";
}

// The enumerated database itself, its tables handed to a new database through the converter, or
// the database saved to `file` and opened again (its bodies deferred until a query loads them).
inline shared_ptr<CGeometryDB> DatabaseFrom(Source source, EnumerationFixture& run, const TempPath& file) {
  if (source == Source::Enumerated) return run.db;
  const shared_ptr<CGeometryDB> db = NewDatabase();
  if (source == Source::Reopened) {
    EXPECT_EQ(VEK_OK, run.db->SaveToFile(file.c_str()));
    bool done = false;
    EXPECT_EQ(VEK_OK, db->OpenDatabaseFile(file.c_str(), done));
    return db;
  }
  db->SetPrimaryBodies(Array(run.primary));
  db->SetBox(run.box);
  vek_shared_array<vek_shared_array<GUID>> groups;
  groups.resize(run.db->Parts().model.bodyGroups.size());
  for (std::size_t i = 0; i < groups.size(); ++i)
    groups[i].assign(run.db->Parts().model.bodyGroups[i].begin(), run.db->Parts().model.bodyGroups[i].end());
  db->SetBodyGroups(groups);
  for (const auto& record : run.db->Parts().records.All()) {
    const std::vector<GUID> ids(record->collection.bodyGuids.begin(), record->collection.bodyGuids.end());
    const std::vector<shared_ptr<IVEKBody>> collection(record->collection.begin(), record->collection.end());
    const std::vector<shared_ptr<IVEKBody>> bodies(record->bodies.begin(), record->bodies.end());
    db->AddGeometry(Array(ids), Array(collection), Array(bodies), record->kind, record->id, record->maxDeviation,
                    record->firstFaceNumber, Array(record->faceNumbers));
  }
  return db;
}

// The database's own primary body with the GUID of `body`.
inline shared_ptr<IVEKBody> PrimaryOf(const CGeometryDB& db, const shared_ptr<IVEKBody>& body) {
  for (const shared_ptr<IVEKBody>& primary : db.Parts().model.primaryBodies)
    if (primary && GuidOf(primary) == GuidOf(body)) return primary;
  return shared_ptr<IVEKBody>();
}

inline bool IsDeferred(const shared_ptr<IVEKBody>& body) {
  const shared_ptr<CBody> object = boost::dynamic_pointer_cast<CBody>(body);
  return object && object->IsDeferred();
}

}  // namespace vek_test
