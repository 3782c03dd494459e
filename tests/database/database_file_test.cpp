// The database file: exact layout, round trips, saving onto the open file, malformed files.
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/database/database_fixtures.h"

namespace {

using namespace vek_test;

// Copies the four bytes as they lie in memory, so the layouts built with it match the file where
// the host stores the low byte first, as the file does.
std::string I32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A database with every section filled through the converter and the caches.
struct FilledDatabase {
  // Declared first, so it is constructed before the bodies and the database below and destroyed
  // after them.
  ScopedFakeKernel kernel;
  shared_ptr<FakeBody> ka = MakeFakeBody(2);
  shared_ptr<FakeBody> kb = MakeFakeBody(3);
  shared_ptr<FakeBody> kc = MakeFakeBody(1);
  shared_ptr<IVEKBody> a = VEK_Geometry::Instance(ka, Id(1));
  shared_ptr<IVEKBody> b = VEK_Geometry::Instance(kb, Id(2));
  shared_ptr<IVEKBody> c = VEK_Geometry::Instance(kc, Id(3));
  shared_ptr<CGeometryDB> db = NewDatabase();

  FilledDatabase() {
    // Payloads of three, two and one bytes, all different, so a body stored under the wrong GUID
    // or with the wrong length changes the result.
    ka->bytes = {'a', 'a', 'a'};
    kb->bytes = {'b', 'b'};
    kc->bytes = {'c'};
    db->Reset();
    db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({a, b}));
    db->SetSecondaryBodies(Array<shared_ptr<IVEKBody>>({c}));
    const double box[6] = {-1, -2, -3, 4, 5, 6};
    db->SetBox(box);
    // The empty group in the middle makes the file hold a group with count 0 between two filled
    // ones. MalformedFilesFailCleanly computes an offset from these sizes, so a change here must
    // be carried over there.
    db->SetBodyGroups(
        Array<vek_shared_array<GUID>>({Array<GUID>({Id(1), Id(2)}), vek_shared_array<GUID>(), Array<GUID>({Id(3)})}));
    db->AddFlaggedBodyIds(Array<GUID>({Id(3)}));
    // The face numbers 0, 1 and 2 named by the two records belong to the faces added below, which
    // are numbered in the order of the AddFace calls.
    db->AddGeometry(Array<GUID>({Id(1)}), Array<shared_ptr<IVEKBody>>({a}), Array<shared_ptr<IVEKBody>>({a, b}), 0,
                    Id(100), 0.125, 0, Array<vek_long>({0, 1}));
    db->AddGeometry(vek_shared_array<GUID>(), vek_shared_array<shared_ptr<IVEKBody>>(),
                    Array<shared_ptr<IVEKBody>>({c}), 1, Id(101), 0.5, 2, Array<vek_long>({2}));
    db->AddFace(a, ka->faces[1], 2, 0, 2, 7, Array(TriangleData(2, 1.0f)), Array<vek_long>({2}));
    // A face with no triangles, no attribute (-1) and no linked faces, so an empty block lies
    // between two filled ones.
    db->AddFace(b, kb->faces[0], 3, 1, 0, -1, vek_shared_array<float>(), vek_shared_array<vek_long>());
    db->AddFace(c, kc->faces[0], 3, 2, 1, 0, Array(TriangleData(1, 9.0f)), Array<vek_long>({0, 1}));
    vek_long key = 0;
    // The key itself is not used. Asking for it makes the database build its face key bases, so
    // that section of the file is filled too: body 1 starts at key 1 and, having two faces, body 2
    // at key 3.
    db->GetFaceKey(Id(2), kb->faces[2], key);
    db->Parts().caches.faceBodyIdCache[3] = set_guid{Id(2), Id(1)};
    // A negative cache key, which must come back from the file with its sign.
    db->Parts().caches.faceBodyIdCache2[-1] = set_guid{Id(3)};
    db->Parts().caches.cacheBodyIds = set_guid{Id(1)};
    auto& pieces = db->Parts().caches.bodyPieces[Id(2)];
    // Element 0 stays a null list, element 1 becomes an empty list and element 2 holds two bodies.
    // The file has to keep these three cases apart; Answers prints them as -1, 0 and 2.
    pieces.resize(3);
    pieces[1].reset(new CBodyList);
    pieces[2].reset(new CBodyList{b, c});
  }
};

// Everything a host can ask of a database, as text, to compare two databases.
std::string Answers(CGeometryDB& db) {
  // Numbers are printed with the stream's default six significant digits, so a smaller difference
  // does not show in this text. The tests that need exact equality compare file bytes or float
  // vectors as well.
  std::ostringstream out;
  vek_long count = 0;
  db.GetGeometryCount(count);
  out << "geometries " << count << "\n";
  for (const auto& record : db.Parts().records.All()) {
    out << record->kind << " " << record->id.Data1 << " " << record->maxDeviation << " " << record->firstFaceNumber
        << " bodies";
    for (const auto& body : record->bodies) out << " " << GuidOf(body).Data1;
    out << " collection " << record->collection.bodyGuids.size();
    for (const auto& body : record->collection) out << " " << GuidOf(body).Data1;
    out << " faces";
    for (vek_long n : record->faceNumbers) out << " " << n;
    out << "\n";
  }
  for (const FaceEntry& entry : db.Parts().faces.Entries()) {
    vek_shared_array<float> p, n, u, v;
    vek_long t = 0;
    // Reads the triangle block through the database, so the text covers the content of the backing
    // file and not just the face entries.
    db.GetFaceTessellation(entry.faceNumber, p, n, u, v, t);
    vek_long attribute = 0;
    db.GetFaceAttribute(entry.faceNumber, attribute);
    // An entry may have no body, and 0 is printed for it; the fixtures number their bodies from 1.
    out << "face " << entry.faceNumber << " key " << entry.faceKey << " index " << entry.bodyFaceIndex << " body "
        << (entry.body ? GuidOf(entry.body).Data1 : 0) << " attribute " << attribute << " triangles " << t;
    for (float x : p) out << " " << x;
    for (float x : n) out << " " << x;
    for (float x : u) out << " " << x;
    for (float x : v) out << " " << x;
    out << "\n";
  }
  for (const auto& group : db.Parts().model.bodyGroups) out << "group " << group.size() << "\n";
  // SavingOntoTheOpenedFileKeepsReadingTheOldContent cuts the text at the word "flagged". What
  // adding a flagged body leaves unchanged must therefore be printed before this word, and the
  // word must not occur earlier.
  out << "flagged " << db.Parts().model.flaggedBodyIds.size() << " box";
  for (const double value : db.Parts().model.box.MinMax()) out << " " << value;
  out << "\nkeys";
  for (const FaceKeyBase& base : db.Parts().keys.Bases()) out << " " << base.bodyId.Data1 << ":" << base.firstKey;
  out << "\nprimary";
  for (const auto& body : db.Parts().model.primaryBodies) out << " " << GuidOf(body).Data1;
  out << "\npieces";
  for (const auto& entry : db.Parts().caches.bodyPieces)
    for (const auto& list : entry.second) out << " " << (list ? static_cast<int>(list->size()) : -1);
  // Only the sizes of the caches are compared here; their content is covered where two saved files
  // are compared byte by byte.
  out << "\ncaches " << db.Parts().caches.faceBodyIdCache.size() << " " << db.Parts().caches.faceBodyIdCache2.size()
      << " " << db.Parts().caches.cacheBodyIds.size() << "\n";
  return out.str();
}

TEST(DatabaseFileTest, EmptyDatabaseWritesTheExact162Bytes) {
  TempPath path;
  ASSERT_EQ(NewDatabase()->SaveToFile(path.c_str()), VEK_OK);
  // The length is passed because the text contains zero bytes: without it the string would end
  // after the first letter. Six characters and a terminator of two bytes each make 14.
  std::string expected("v\0e\0k\0_\0d\0b\0\0\0", 14);
  expected += I32(1);                                       // file version
  // Most sections open with their own version and a count. The box, the flagged bodies and the
  // cache body ids have no version, which is why they add only their data or a single count below.
  expected += I32(1) + I32(0);                              // body groups
  expected += I32(1) + I32(0);                              // bodies
  expected += std::string(48, '\0');                        // box
  expected += I32(0);                                       // flagged bodies
  expected += I32(1) + I32(0);                              // face key bases
  for (int i = 0; i < 3; ++i) expected += I32(1) + I32(0);  // three body lists
  expected += I32(1) + I32(0);                              // geometries
  expected += I32(1) + I32(0);                              // body pieces
  expected += I32(1) + I32(0);                              // face table
  expected += I32(0);                                       // cache body ids
  expected += I32(1) + I32(0) + I32(1) + I32(0);            // two face caches
  // Guards the expected string itself: 14 + 4 + 8 + 8 + 48 + 4 + 8 + 24 + 8 + 8 + 8 + 4 + 16 =
  // 162.
  EXPECT_EQ(expected.size(), 162u);
  EXPECT_EQ(ReadBytes(path.str()), expected);
}

TEST(DatabaseFileTest, SavedOpenedAndSavedAgainGivesTheSameBytesAndAnswers) {
  FilledDatabase f;
  TempPath first, second;
  ASSERT_EQ(f.db->SaveToFile(first.c_str()), VEK_OK);
  // Taken after the first save, so that whatever the setup and that save did is left out of the
  // later comparisons.
  const int restoresBefore = f.kernel.services->factory->restores;

  const shared_ptr<CGeometryDB> opened = NewDatabase();
  bool done = false;
  ASSERT_EQ(opened->OpenDatabaseFile(first.c_str(), done), VEK_OK);
  EXPECT_TRUE(done);
  // An opened database reads its triangles from the opened file itself and makes no temporary copy
  // of them.
  EXPECT_EQ(opened->Parts().faces.Backing().Name(), first.str());
  EXPECT_FALSE(opened->Parts().faces.Backing().IsTemporary());
  // Opening builds no kernel body: every body is still deferred.
  EXPECT_EQ(f.kernel.services->factory->restores, restoresBefore);
  // The registry refers to bodies weakly, hence the lock below. The three entries are a, b and c,
  // each registered once although a and b appear in several lists.
  ASSERT_EQ(opened->Parts().registry.Entries().size(), 3u);
  for (const vek::KnownBody& known : opened->Parts().registry.Entries())
    EXPECT_TRUE(boost::static_pointer_cast<CBody>(known.body.lock())->IsDeferred());

  // Saves while the bodies are still deferred, so their stored bytes have to be passed on without
  // a kernel body being built.
  ASSERT_EQ(opened->SaveToFile(second.c_str()), VEK_OK);
  EXPECT_EQ(ReadBytes(first.str()), ReadBytes(second.str()));
  EXPECT_EQ(Answers(*opened), Answers(*f.db));
  // Checked once more, because saving and collecting the answers must not have built a kernel body
  // either.
  EXPECT_EQ(f.kernel.services->factory->restores, restoresBefore);
  // The walk over the records gives the same counts.
  for (int g = 0; g < 2; ++g) {
    // In each pair, index 0 is the database that was filled and index 1 the one read from its
    // file.
    vek_shared_array<shared_ptr<IVEKBody>> bodies[2];
    vek_shared_array<vek_long> numbers[2], linked[2];
    vek_long triangles[2], linkedTriangles[2], kind[2];
    GUID id[2];
    double deviation[2];
    // Each database keeps its own place in the walk, so one call on each per round keeps the two
    // in step. FilledDatabase adds two geometries, hence two rounds.
    CGeometryDB* dbs[2] = {f.db.get(), opened.get()};
    for (int k = 0; k < 2; ++k)
      dbs[k]->GetNextGeometry(bodies[k], numbers[k], linked[k], triangles[k], linkedTriangles[k], kind[k], id[k],
                              deviation[k]);
    EXPECT_EQ(Vector(linked[0]), Vector(linked[1]));
    EXPECT_EQ(triangles[0], triangles[1]);
    EXPECT_EQ(linkedTriangles[0], linkedTriangles[1]);
    EXPECT_EQ(bodies[0].size(), bodies[1].size());
  }
}

// Triangle blocks are copied through a read window of 1 MiB: blocks that cross its edges, and
// more than one window of them, are copied exactly.
// A file written before the database was reshaped (tests/data/make_format_sample.sh says how it was
// made) opens with what it held and saves to the same bytes, triangles and kernel bodies included.
TEST(DatabaseFileTest, AFileOfTheFirstFormatOpensAndSavesByteIdentical) {
  const std::wstring sample = vek::platform::FromUtf8(VEK_TEST_DATA_DIR "/format-v1-sample.vekdb");
  // No fake kernel is installed here, unlike in the tests that build their own bodies, and the
  // test stays on the public interface.
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  bool done = false;
  ASSERT_EQ(db->OpenDatabaseFile(sample.c_str(), done), VEK_OK);
  vek_long count = 0;
  db->GetGeometryCount(count);
  EXPECT_EQ(count, 2);
  vek_shared_array<shared_ptr<IVEKBody>> bodies;
  vek_shared_array<vek_long> faces, linked;
  // Starts at -1 because 0 is the expected kind: the value must really have been written by the
  // call.
  vek_long triangles = 0, linkedTriangles = 0, kind = -1;
  GUID id;
  double deviation = 0.0;
  ASSERT_EQ(db->GetNextGeometry(bodies, faces, linked, triangles, linkedTriangles, kind, id, deviation), VEK_OK);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(faces.size(), 12u);
  EXPECT_EQ(linked.size(), 12u);
  EXPECT_EQ(triangles, 528);

  TempPath copy;
  ASSERT_EQ(db->SaveToFile(copy.c_str()), VEK_OK);
  // Compared inside EXPECT_TRUE, so that a failure prints this message and not two whole binary
  // files.
  EXPECT_TRUE(ReadBytes(copy.str()) == ReadBytes(sample)) << "the saved file differs from the one opened";
}

TEST(DatabaseFileTest, TrianglesOverSeveralReadWindowsSaveAndReopenExactly) {
  ScopedFakeKernel kernel;
  const shared_ptr<FakeBody> kernelBody = MakeFakeBody(3);
  const shared_ptr<IVEKBody> body = VEK_Geometry::Instance(kernelBody, Id(1));
  const shared_ptr<CGeometryDB> db = NewDatabase();
  // Counting triangle bytes alone, the first block takes 576,000 bytes and the second 96. The
  // third starts at 576,096 and ends at 1,248,192, so it runs across the 1 MiB mark at 1,048,576.
  const int triangles[3] = {6000, 1, 7001};  // 96 bytes each: about 1.3 MiB in all
  // The loop index is also the first value of the block, so the three blocks start with 0, 1 and 2
  // and a mixed-up block is noticed. The faces get the numbers 0 to 2, by which they are read
  // below.
  for (vek_long i = 0; i < 3; ++i)
    ASSERT_EQ(db->AddFace(body, kernelBody->faces[static_cast<std::size_t>(i)], 1 + i, i, triangles[i], -1,
                          Array(TriangleData(triangles[i], static_cast<float>(i))), vek_shared_array<vek_long>()),
              0);
  TempPath first, second;
  ASSERT_EQ(db->SaveToFile(first.c_str()), VEK_OK);
  const shared_ptr<CGeometryDB> opened = NewDatabase();
  bool done = false;
  ASSERT_EQ(opened->OpenDatabaseFile(first.c_str(), done), VEK_OK);
  ASSERT_EQ(opened->SaveToFile(second.c_str()), VEK_OK);
  const std::string bytes = ReadBytes(first.str());
  // Keeps the test meaningful: if the file shrank below one window, no block would cross an edge
  // and the checks below would prove little.
  EXPECT_GT(bytes.size(), std::size_t{1} << 20);
  EXPECT_TRUE(bytes == ReadBytes(second.str()));
  for (vek_long number = 0; number < 3; ++number) {
    vek_shared_array<float> p[2], n[2], u[2], v[2];
    vek_long count[2] = {0, 0};
    ASSERT_EQ(db->GetFaceTessellation(number, p[0], n[0], u[0], v[0], count[0]), 0);
    ASSERT_EQ(opened->GetFaceTessellation(number, p[1], n[1], u[1], v[1], count[1]), 0);
    EXPECT_EQ(count[1], triangles[number]);
    EXPECT_EQ(count[0], count[1]);
    // Whole vectors are compared inside EXPECT_TRUE, because printing up to 7001 triangles on a
    // failure would bury the face number.
    EXPECT_TRUE(Vector(p[0]) == Vector(p[1]) && Vector(n[0]) == Vector(n[1]) && Vector(u[0]) == Vector(u[1]) &&
                Vector(v[0]) == Vector(v[1]))
        << "face " << number;
  }
}

TEST(DatabaseFileTest, SavingOntoTheOpenedFileKeepsReadingTheOldContent) {
  FilledDatabase f;
  TempFolder folder;
  const std::wstring path = folder.File("model.vekdb");
  ASSERT_EQ(f.db->SaveToFile(path.c_str()), VEK_OK);
  const shared_ptr<CGeometryDB> opened = NewDatabase();
  bool done = false;
  ASSERT_EQ(opened->OpenDatabaseFile(path.c_str(), done), VEK_OK);
  // Taken before the save, while the file still has its name, as the reference for what must stay
  // readable.
  const std::string before = Answers(*opened);

  // Makes the model differ from the file on disk, so the new file can be told from the old one: it
  // holds two flagged ids, 3 and 9, instead of one.
  opened->AddFlaggedBodyIds(Array<GUID>({Id(9)}));
  // Another spelling of the same file.
  const std::wstring spelled = folder.File("./model.vekdb");
  // The target is also the source of the triangles being copied. Writing into it in place would
  // destroy blocks that are still to be read, and comparing path strings alone would not reveal
  // that the two are the same file.
  ASSERT_EQ(opened->SaveToFile(spelled.c_str()), VEK_OK);
  // The triangles are still there, read from the old content, which no name shows any more.
  const std::string after = Answers(*opened);
  // Only the part before "flagged" can be equal, since the flagged count went from 1 to 2 in
  // between.
  EXPECT_EQ(after.substr(0, after.find("flagged")), before.substr(0, before.find("flagged")));
  // The save must leave no helper file beside the target.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"model.vekdb"});

  const shared_ptr<CGeometryDB> reopened = NewDatabase();
  // Opening by the first spelling reaches the newly written file, so the save replaced what that
  // name stands for.
  ASSERT_EQ(reopened->OpenDatabaseFile(path.c_str(), done), VEK_OK);
  EXPECT_EQ(reopened->Parts().model.flaggedBodyIds.size(), 2u);
  EXPECT_EQ(Answers(*reopened), after);
  // Saved again from the old content: the same file.
  TempPath again;
  // The database still reads from the replaced file, so a second save shows that this source stays
  // complete after the first one.
  ASSERT_EQ(opened->SaveToFile(again.c_str()), VEK_OK);
  EXPECT_EQ(ReadBytes(again.str()), ReadBytes(path));
}

TEST(DatabaseFileTest, AFailedSaveLeavesThePreviousFileWhole) {
  FilledDatabase f;
  TempFolder folder;
  const std::wstring path = folder.File("model.vekdb");
  ASSERT_EQ(f.db->SaveToFile(path.c_str()), VEK_OK);
  const std::string saved = ReadBytes(path);
  // The backing file loses the triangles that the next save must copy.
  f.db->Parts().faces.Backing().Stream().flush();
  // Leaves 10 bytes, while the three triangles of the fixture need 3 × 96 = 288, so the copy runs
  // short in the middle of a save.
  ASSERT_EQ(::ftruncate(BackingDescriptor(*f.db), 10), 0);
  EXPECT_EQ(f.db->SaveToFile(path.c_str()), VEK_INVALID_ARGUMENT);
  EXPECT_EQ(ReadBytes(path), saved);
  // The half-written output must be gone as well, not just kept away from the target name.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"model.vekdb"});
  EXPECT_EQ(f.db->SaveToFile(nullptr), VEK_INVALID_ARGUMENT);
  // The triangles are still missing here, yet the result is the one for a path that cannot be
  // created and not the one for a failed copy.
  EXPECT_EQ(f.db->SaveToFile(folder.File("missing/x.vekdb").c_str()), VEK_NOT_AVAILABLE);
}

TEST(DatabaseFileTest, LongPathsAreSupported) {
  TempFolder folder;
  // Each name stays below the usual limit of 255 characters (200 for the folder, 206 for the
  // file), so only the length of the whole path is put to the test.
  const std::wstring path = folder.File(std::string(200, 'd')) + L"/" + std::wstring(200, L'f') + L".vekdb";
  // The long folder does not exist yet and saving does not create folders for the path, so it is
  // made here.
  ASSERT_EQ(::mkdir(vek::platform::ToUtf8(vek::platform::DirectoryOf(path)).c_str(), 0700), 0);
  ASSERT_GT(path.size(), 400u);
  FilledDatabase f;
  ASSERT_EQ(f.db->SaveToFile(path.c_str()), VEK_OK);
  const shared_ptr<CGeometryDB> opened = NewDatabase();
  bool done = false;
  ASSERT_EQ(opened->OpenDatabaseFile(path.c_str(), done), VEK_OK);
  EXPECT_EQ(Answers(*opened), Answers(*f.db));
}

TEST(DatabaseFileTest, DuplicateGuidsAreWrittenOnceAndPieceElementsKeepTheirShape) {
  ScopedFakeKernel kernel;
  const shared_ptr<CGeometryDB> db = NewDatabase();
  // Two separate body objects share one GUID. Bodies are stored by GUID, so the second adds no
  // further entry to the bodies section.
  const shared_ptr<IVEKBody> one = VEK_Geometry::Instance(MakeFakeBody(1), Id(5));
  const shared_ptr<IVEKBody> two = VEK_Geometry::Instance(MakeFakeBody(1), Id(5));
  db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({one, two}));
  // One null list and one empty list: both hold no bodies, but they must come back as different
  // things.
  auto& pieces = db->Parts().caches.bodyPieces[Id(5)];
  pieces.resize(2);
  pieces[1].reset(new CBodyList);
  TempPath path;
  ASSERT_EQ(db->SaveToFile(path.c_str()), VEK_OK);
  const std::string bytes = ReadBytes(path.str());
  // Offset 26 is the 14-byte mark, the 4-byte file version and an empty groups section of 8 bytes.
  EXPECT_EQ(bytes.substr(26, 8), I32(1) + I32(1));  // bodies section: version, one body

  const shared_ptr<CGeometryDB> opened = NewDatabase();
  bool done = false;
  ASSERT_EQ(opened->OpenDatabaseFile(path.c_str(), done), VEK_OK);
  EXPECT_EQ(opened->Parts().model.primaryBodies.size(), 2u);  // both list entries resolve to the one body
  const auto& read = opened->Parts().caches.bodyPieces.at(Id(5));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_FALSE(read[0]);
  ASSERT_TRUE(read[1]);
  EXPECT_TRUE(read[1]->empty());
}

TEST(DatabaseFileTest, OpeningMissingNewerOrNullFiles) {
  FilledDatabase f;
  // Set to true before the failing calls, so that finding false proves the call wrote it.
  bool done = true;
  const shared_ptr<CGeometryDB> db = NewDatabase();
  EXPECT_EQ(db->OpenDatabaseFile(nullptr, done), VEK_INVALID_ARGUMENT);
  EXPECT_FALSE(done);
  done = true;
  EXPECT_EQ(db->OpenDatabaseFile(L"/nonexistent-vek/none.vekdb", done), VEK_NOT_AVAILABLE);
  EXPECT_FALSE(done);

  TempPath path;
  ASSERT_EQ(f.db->SaveToFile(path.c_str()), VEK_OK);
  std::string bytes = ReadBytes(path.str());
  // The geometry section's version follows the three body lists.
  const GUID first = Id(1);
  const std::string lists = I32(1) + I32(2) + std::string(reinterpret_cast<const char*>(&first), 16);
  // The same bytes open the face key bases; the primary list comes next.
  const std::size_t primary = bytes.find(lists, bytes.find(lists) + 1);
  ASSERT_NE(primary, std::string::npos);
  // Skips the primary list (8 bytes of version and count, two GUIDs of 16), the secondary list (8
  // and one GUID) and the empty third list (8), 72 bytes in all.
  const std::size_t geometries = primary + 8 + 32 + 8 + 16 + 8;
  // Confirms the computed offset before it is patched: version 1 and the two geometries of the
  // fixture.
  ASSERT_EQ(bytes.substr(geometries, 8), I32(1) + I32(2));
  bytes.replace(geometries, 4, I32(2));
  WriteBytes(path.str(), bytes);
  EXPECT_EQ(db->OpenDatabaseFile(path.c_str(), done), eVEKVersionTooNew);
  EXPECT_FALSE(done);
  // The sections before it were read.
  EXPECT_EQ(db->Parts().model.primaryBodies.size(), 2u);
  EXPECT_EQ(db->Parts().model.box.max[2], 6.0);
  EXPECT_TRUE(db->Parts().records.All().empty());
}

TEST(DatabaseFileTest, BodyGroupsAloneCanBeRead) {
  FilledDatabase f;
  TempPath path;
  ASSERT_EQ(f.db->SaveToFile(path.c_str()), VEK_OK);
  vek_shared_array<vek_shared_array<GUID>> groups;
  ASSERT_EQ(f.db->ReadBodyGroupsFile(path.c_str(), groups), VEK_OK);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(Vector(groups[0]), (std::vector<GUID>{Id(1), Id(2)}));
  EXPECT_EQ(groups[1].size(), 0u);
  EXPECT_EQ(Vector(groups[2]), (std::vector<GUID>{Id(3)}));

  TempPath empty;
  ASSERT_EQ(NewDatabase()->SaveToFile(empty.c_str()), VEK_OK);
  // The array still holds the three groups of the call before, so a size of 0 shows that the call
  // replaces its content.
  EXPECT_EQ(f.db->ReadBodyGroupsFile(empty.c_str(), groups), VEK_OK);
  EXPECT_EQ(groups.size(), 0u);

  std::string bytes = ReadBytes(path.str());
  // Offset 18, right after the 14-byte mark and the 4-byte file version, holds the version of the
  // groups section.
  bytes.replace(18, 4, I32(2));
  WriteBytes(path.str(), bytes);
  EXPECT_EQ(f.db->ReadBodyGroupsFile(path.c_str(), groups), eVEKVersionTooNew);
  EXPECT_EQ(groups.size(), 0u);
  EXPECT_EQ(f.db->ReadBodyGroupsFile(L"/nonexistent-vek/none.vekdb", groups), VEK_NOT_AVAILABLE);
}

// Every cut of a small file, and counts that the file cannot hold, fail with 11.
TEST(DatabaseFileTest, MalformedFilesFailCleanly) {
  FilledDatabase f;
  TempPath valid, broken;
  ASSERT_EQ(f.db->SaveToFile(valid.c_str()), VEK_OK);
  const std::string bytes = ReadBytes(valid.str());
  std::vector<std::string> files;
  // Starts with the empty file and stops one byte short of the whole one, so even a file lacking
  // only its last byte must be refused.
  for (std::size_t n = 0; n < bytes.size(); ++n) files.push_back(bytes.substr(0, n));
  // Huge and negative counts in the groups and bodies sections.
  const std::size_t groupsCount = 22;
  // After the 18-byte head come the version and count of the groups, a group of two GUIDs, an
  // empty group, a group of one GUID and the version of the bodies section: 18 + 8 + 36 + 4 + 20 +
  // 4 = 90.
  const std::size_t bodiesCount = 18 + 8 + (4 + 32) + 4 + (4 + 16) + 4;
  for (std::size_t at : {groupsCount, bodiesCount}) {
    // A count of -1 must not turn into a huge unsigned size, and the largest 32-bit value must be
    // refused instead of leading to an allocation of that size.
    for (std::int32_t count : {-1, 0x7fffffff}) {
      std::string bad = bytes;
      bad.replace(at, 4, I32(count));
      files.push_back(bad);
    }
  }
  // One database takes all the files in turn, so a failed open must also leave it fit for the next
  // one.
  const shared_ptr<CGeometryDB> db = NewDatabase();
  for (const std::string& file : files) {
    WriteBytes(broken.str(), file);
    bool done = true;
    const vek_long result = db->OpenDatabaseFile(broken.c_str(), done);
    EXPECT_EQ(result, VEK_INVALID_ARGUMENT) << "length " << file.size();
    EXPECT_FALSE(done);
    vek_shared_array<vek_shared_array<GUID>> groups;
    const vek_long groupsResult = db->ReadBodyGroupsFile(broken.c_str(), groups);
    // Both results are right, depending on the damage: the groups end at byte 86, so a longer cut
    // or a bad bodies count leaves them readable.
    EXPECT_TRUE(groupsResult == VEK_OK || groupsResult == VEK_INVALID_ARGUMENT);
  }
}

// Bytes that are not a database file, and section versions that no writer makes, fail with 11.
TEST(DatabaseFileTest, WhatIsNoDatabaseFileFailsWith11) {
  TempPath valid, other;
  ASSERT_EQ(NewDatabase()->SaveToFile(valid.c_str()), VEK_OK);
  const std::string bytes = ReadBytes(valid.str());
  std::string negativeVersion = bytes;
  // The groups section is empty in this file, so the bodies section begins at 14 + 4 + 8 = 26.
  negativeVersion.replace(26, 4, I32(-1));  // the bodies section
  std::string negativeFileVersion = bytes;
  negativeFileVersion.replace(14, 4, I32(-5));
  const std::string contents[] = {std::string(1000, '\0'), "ISO-10303-21;\nHEADER;\n" + std::string(200, ' '),
                                  "x" + bytes.substr(1), negativeVersion, negativeFileVersion};
  const shared_ptr<CGeometryDB> db = NewDatabase();
  for (const std::string& content : contents) {
    WriteBytes(other.str(), content);
    bool done = true;
    EXPECT_EQ(db->OpenDatabaseFile(other.c_str(), done), VEK_INVALID_ARGUMENT) << content.substr(0, 20);
    EXPECT_FALSE(done);
    vek_shared_array<vek_shared_array<GUID>> groups;
    // This file is damaged only after its groups section, which the groups reader has no need to
    // go beyond, so no failure is demanded of it.
    if (content != negativeVersion) {
      EXPECT_EQ(db->ReadBodyGroupsFile(other.c_str(), groups), VEK_INVALID_ARGUMENT);
    }
  }
  // A device or a folder is no database file either.
  bool done = true;
  // Reading the device yields zeros without end, so it has to be refused without trying to reach
  // its end.
  EXPECT_EQ(db->OpenDatabaseFile(L"/dev/zero", done), VEK_INVALID_ARGUMENT);
  vek_shared_array<vek_shared_array<GUID>> groups;
  EXPECT_EQ(db->ReadBodyGroupsFile(L"/dev/zero", groups), VEK_INVALID_ARGUMENT);
  // A folder gives a different result from the device: it counts as a file that cannot be opened,
  // not as one with bad content.
  EXPECT_EQ(db->OpenDatabaseFile(vek::platform::TempDirectory().c_str(), done), VEK_NOT_AVAILABLE);
}

// Random byte changes never crash a reader; whatever opens can be saved again.
TEST(DatabaseFileTest, CorruptedFilesNeverCrashTheReader) {
  FilledDatabase f;
  TempPath valid, broken, resaved;
  ASSERT_EQ(f.db->SaveToFile(valid.c_str()), VEK_OK);
  const std::string bytes = ReadBytes(valid.str());
  // A fixed seed makes each run try the same 300 files, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // A linear congruential generator: the unsigned 32-bit arithmetic wraps around by definition,
  // and each call stores and returns the new seed.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const shared_ptr<CGeometryDB> db = NewDatabase();
  for (int round = 0; round < 300; ++round) {
    std::string file = bytes;
    const int changes = 1 + static_cast<int>(next() % 4);
    // The new value comes from the top eight bits, since the low bits of such a generator repeat
    // after short periods.
    for (int c = 0; c < changes; ++c) file[next() % file.size()] = static_cast<char>(next() >> 24);
    WriteBytes(broken.str(), file);
    bool done = false;
    const vek_long result = db->OpenDatabaseFile(broken.c_str(), done);
    // Success is allowed, because a change may hit bytes that have no structure to check, such as
    // triangle values.
    EXPECT_TRUE(result == VEK_OK || result == VEK_INVALID_ARGUMENT || result == eVEKVersionTooNew) << result;
    // A damaged file that opens is walked and saved like a good one. The results are ignored on
    // purpose: only getting through without a crash counts.
    if (done) {
      vek_long answers = 0;
      db->GetGeometryCount(answers);
      for (const FaceEntry& entry : db->Parts().faces.Entries()) {
        vek_shared_array<float> p, n, u, v;
        vek_long t = 0;
        db->GetFaceTessellation(entry.faceNumber, p, n, u, v, t);
      }
      db->SaveToFile(resaved.c_str());
    }
  }
}

TEST(DatabaseFileTest, TheTemporaryBackingFileHasNoName) {
  TempFolder temporary;
  // Set before the database exists, so that its backing file is made in the watched folder.
  const TempDirectoryScope scope(temporary.Path());
  ScopedFakeKernel kernel;
  const shared_ptr<CGeometryDB> db = NewDatabase();
  // Neither a body nor a topological face is given; the triangles are stored all the same, and
  // that is what brings the backing file into use.
  ASSERT_EQ(db->AddFace(shared_ptr<IVEKBody>(), shared_ptr<IVEKTopolFace>(), 1, 0, 1, -1, Array(TriangleData(1, 0)),
                        vek_shared_array<vek_long>()),
            VEK_OK);
  EXPECT_TRUE(db->Parts().faces.Backing().IsTemporary());
  EXPECT_TRUE(db->Parts().faces.Backing().Name().empty());
  // Nothing in the temporary folder for a killed process to leave behind.
  EXPECT_TRUE(temporary.Entries().empty());
  vek_shared_array<float> p, n, u, v;
  vek_long t = 0;
  // The file can still be read without a name, through the descriptor that is held open.
  EXPECT_EQ(db->GetFaceTessellation(0, p, n, u, v, t), VEK_OK);
  EXPECT_EQ(t, 1);
}

}  // namespace
