// Files and lifetimes: deferred bodies keep reading their own file, a killed save leaves the
// old file or the new one and nothing else, a file the user may only read opens read-only.
#include <chrono>
#include <cmath>
#include <csignal>
#include <random>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/database/database_fixtures.h"
#include "tests/support/real_bodies.h"

namespace {

using namespace vek_test;

// A database file whose one primary body is a real cube of side `side`.
void SaveCube(const std::wstring& path, double side, std::uint32_t id) {
  const shared_ptr<CGeometryDB> db = NewDatabase();
  const shared_ptr<IVEKBody> cube = VEK_Geometry::Instance(RealBox({0, 0, 0}, {side, side, side}), Id(id));
  db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({cube}));
  ASSERT_EQ(db->SaveToFile(path.c_str()), VEK_OK);
}

shared_ptr<IVEKBody> OpenPrimaryBody(CGeometryDB& db, const std::wstring& path) {
  bool done = false;
  EXPECT_EQ(db.OpenDatabaseFile(path.c_str(), done), VEK_OK);
  if (db.Parts().model.primaryBodies.size() != 1) return shared_ptr<IVEKBody>();
  return db.Parts().model.primaryBodies.front();
}

double VolumeOf(const shared_ptr<IVEKBody>& body) {
  shared_ptr<IVEKTopolBody> kernel;
  if (!body || body->GetTopolBody(kernel) != VEK_OK) return -1.0;
  return MeasureOf(kernel);
}

TEST(DeferredBodySource, ReopeningDestroyingOrOverwritingTheDatabaseLeavesBodiesTheirOwnBytes) {
  TempPath small, large;
  SaveCube(small.str(), 1, 1);
  SaveCube(large.str(), 2, 2);

  // The same database opens another file: the body of the first still loads the first's cube.
  shared_ptr<CGeometryDB> db = NewDatabase();
  const shared_ptr<IVEKBody> fromSmall = OpenPrimaryBody(*db, small.str());
  ASSERT_TRUE(boost::static_pointer_cast<CBody>(fromSmall)->IsDeferred());
  shared_ptr<IVEKBody> copyFromSmall;
  ASSERT_EQ(fromSmall->Copy(copyFromSmall), VEK_OK);
  const shared_ptr<IVEKBody> fromLarge = OpenPrimaryBody(*db, large.str());
  EXPECT_DOUBLE_EQ(VolumeOf(fromSmall), 1.0);

  // The database goes first.
  db.reset();
  EXPECT_DOUBLE_EQ(VolumeOf(fromLarge), 8.0);
  EXPECT_DOUBLE_EQ(VolumeOf(copyFromSmall), 1.0);

  // Another database is saved over the file a deferred body lies in.
  db = NewDatabase();
  const shared_ptr<IVEKBody> stillSmall = OpenPrimaryBody(*db, small.str());
  SaveCube(small.str(), 3, 3);
  EXPECT_DOUBLE_EQ(VolumeOf(stillSmall), 1.0);
  EXPECT_DOUBLE_EQ(VolumeOf(OpenPrimaryBody(*NewDatabase(), small.str())), 27.0);
}

// A database whose file is a few megabytes: a save takes long enough to be killed in the middle.
shared_ptr<CGeometryDB> LargeDatabase(std::uint32_t flagged) {
  const shared_ptr<CGeometryDB> db = NewDatabase();
  const shared_ptr<IVEKBody> cube = VEK_Geometry::Instance(RealBox({0, 0, 0}, {1, 1, 1}), Id(1));
  db->SetPrimaryBodies(Array<shared_ptr<IVEKBody>>({cube}));
  db->AddFlaggedBodyIds(Array<GUID>({Id(flagged)}));
  const vek_shared_array<float> block = Array(TriangleData(10000, static_cast<float>(flagged)));
  for (vek_long face = 0; face < 4; ++face)
    EXPECT_EQ(
        db->AddFace(cube, shared_ptr<IVEKTopolFace>(), face, face, 10000, -1, block, vek_shared_array<vek_long>()),
        VEK_OK);
  return db;
}

TEST(KilledSave, LeavesTheOldFileOrTheNewOneAndNothingElse) {
  TempFolder folder;
  TempPath oldPath, newPath;
  const shared_ptr<CGeometryDB> older = LargeDatabase(1);
  const shared_ptr<CGeometryDB> newer = LargeDatabase(2);
  ASSERT_EQ(older->SaveToFile(oldPath.c_str()), VEK_OK);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(newer->SaveToFile(newPath.c_str()), VEK_OK);
  const auto saveTime = std::chrono::steady_clock::now() - started;
  const std::string oldBytes = ReadBytes(oldPath.str());
  const std::string newBytes = ReadBytes(newPath.str());
  ASSERT_NE(oldBytes, newBytes);

  const std::wstring target = folder.File("model.vekdb");
  ASSERT_EQ(older->SaveToFile(target.c_str()), VEK_OK);
  std::mt19937 random(7);
  for (int kill = 0; kill < 40; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves the two contents in turn until it is killed.
      for (unsigned turn = 0;; ++turn) (turn % 2 == 0 ? newer : older)->SaveToFile(target.c_str());
    }
    std::uniform_int_distribution<long long> delay(
        0, 3 * std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count());
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const std::string now = ReadBytes(target);
    EXPECT_TRUE(now == oldBytes || now == newBytes) << "kill " << kill << ": " << now.size() << " bytes";
    // Nothing besides the target, once the killed process's watcher has removed its hidden name.
    std::vector<std::string> entries = folder.Entries();
    for (int wait = 0; wait < 200 && entries.size() > 1; ++wait, entries = folder.Entries()) ::usleep(10000);
    EXPECT_EQ(entries, std::vector<std::string>{"model.vekdb"}) << "kill " << kill;
  }
  ASSERT_EQ(newer->SaveToFile(target.c_str()), VEK_OK);
  EXPECT_EQ(ReadBytes(target), newBytes);
}

// A database file rewritten in place under an open database: its triangles are no longer the
// table's, so reading or copying them fails instead of returning other triangles.
TEST(ChangedDatabaseFile, ReadsOfAFileRewrittenInPlaceFail) {
  TempPath path, other, copy;
  ASSERT_EQ(LargeDatabase(1)->SaveToFile(path.c_str()), VEK_OK);
  ASSERT_EQ(LargeDatabase(2)->SaveToFile(other.c_str()), VEK_OK);
  const shared_ptr<CGeometryDB> db = NewDatabase();
  bool done = false;
  ASSERT_EQ(db->OpenDatabaseFile(path.c_str(), done), VEK_OK);
  vek_shared_array<float> positions, normals, first, second;
  vek_long count = 0;
  ASSERT_EQ(db->GetFaceTessellation(0, positions, normals, first, second, count), VEK_OK);
  ASSERT_EQ(count, 10000);

  // Same size, other bytes; later than the file system's timestamp tick.
  ::usleep(50000);
  WriteBytes(path.str(), ReadBytes(other.str()));
  EXPECT_EQ(db->GetFaceTessellation(0, positions, normals, first, second, count), eVEKStreamNotGood);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(db->SaveToFile(copy.c_str()), eVEKStreamNotGood);

  // Reopened, the file is the database's own again.
  ASSERT_EQ(db->OpenDatabaseFile(path.c_str(), done), VEK_OK);
  EXPECT_EQ(db->GetFaceTessellation(0, positions, normals, first, second, count), VEK_OK);
}

TEST(ChangedDatabaseFile, TrianglesWithCoordinatesThatAreNoNumbersAreRefused) {
  const shared_ptr<CGeometryDB> db = NewDatabase();
  std::vector<float> data = TriangleData(2, 0.0f);
  data[4] = std::nanf("");
  ASSERT_EQ(db->AddFace(shared_ptr<IVEKBody>(), shared_ptr<IVEKTopolFace>(), 0, 0, 2, -1, Array(data),
                        vek_shared_array<vek_long>()),
            VEK_OK);
  data = TriangleData(2, 0.0f);
  data[17] = HUGE_VALF;
  ASSERT_EQ(db->AddFace(shared_ptr<IVEKBody>(), shared_ptr<IVEKTopolFace>(), 1, 1, 2, -1, Array(data),
                        vek_shared_array<vek_long>()),
            VEK_OK);
  vek_shared_array<float> positions, normals, first, second;
  vek_long count = 0;
  for (vek_long face : {0, 1}) {
    EXPECT_EQ(db->GetFaceTessellation(face, positions, normals, first, second, count), eVEKStreamNotGood);
    EXPECT_EQ(positions.size(), 0u);
  }
}

// Opens a file the user may only read: as root, in a child that has given up its rights.
void OpenWithoutWriteRights(const std::wstring& path) {
  if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
  const shared_ptr<CGeometryDB> db = NewDatabase();
  bool done = false;
  if (db->OpenDatabaseFile(path.c_str(), done) != 0 || !done) ::_exit(3);
  vek_shared_array<float> p, n, u, v;
  vek_long t = 0;
  if (db->GetFaceTessellation(0, p, n, u, v, t) != 0 || t != 1) ::_exit(4);
  vek_shared_array<vek_shared_array<GUID>> groups;
  if (db->ReadBodyGroupsFile(path.c_str(), groups) != VEK_OK) ::_exit(5);
  // Appending triangles would write to the file: a clear failure.
  if (db->AddFace(shared_ptr<IVEKBody>(), shared_ptr<IVEKTopolFace>(), 1, 1, 1, -1, Array(TriangleData(1, 0)),
                  vek_shared_array<vek_long>()) != VEK_NOT_AVAILABLE)
    ::_exit(6);
  ::_exit(0);
}

TEST(ReadOnlyDatabaseFile, OpensForReadingAndRefusesToBeWritten) {
  TempPath path;
  {
    ScopedFakeKernel kernel;
    const shared_ptr<CGeometryDB> db = NewDatabase();
    ASSERT_EQ(db->AddFace(shared_ptr<IVEKBody>(), shared_ptr<IVEKTopolFace>(), 1, 0, 1, -1, Array(TriangleData(1, 0)),
                          vek_shared_array<vek_long>()),
              VEK_OK);
    ASSERT_EQ(db->SaveToFile(path.c_str()), VEK_OK);
  }
  ASSERT_EQ(::chmod(vek::platform::ToUtf8(path.str()).c_str(), 0444), 0);
  EXPECT_EXIT(OpenWithoutWriteRights(path.str()), testing::ExitedWithCode(0), "");
}

}  // namespace
