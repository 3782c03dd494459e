// The files vekgeom reads: what is no regular file is refused at once with its reason, a groups file
// costs time and memory in proportion to its size, and a database file changed under an open
// database is said to have changed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "object_model/boost_names.h"
#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "tools/file_checks.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

namespace {

using namespace vek_test;
namespace fs = std::filesystem;

// A hang ends as a failure (exit status 124) instead of holding up the test run.
const char* const kWithinAMinute = "timeout 50";

// Opening a pipe for reading waits until something opens it for writing, and nothing does so here.
// A command that opened its input without looking at its type first would hang.
TEST(InputFilesTest, InputsThatAreNoRegularFilesAreRefusedAtOnce) {
  const std::string model = TempPath("inputs_box.brep");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(model, {RealBox({0, 0, 0}, {2, 3, 4})}, error), VEK_OK) << error;
  const std::string database = DemoDatabase();
  ASSERT_FALSE(database.empty());
  const std::string folder = TempPath("inputs_folder");
  // A folder whose name looks like a groups file. With the four pipes made next, it gives the five
  // entries counted at the end, so an output left behind would make six.
  fs::create_directories(folder + "/folder.json");
  for (const char* name : {"pipe.step", "pipe.brep", "pipe.json", "pipe.vekdb"})
    ASSERT_EQ(::mkfifo((folder + "/" + name).c_str(), 0644), 0);
  const std::string pipe = folder + "/pipe";
  const std::string halves = " --out " + folder + "/a.brep " + folder + "/b.brep";
  struct Case {
    std::string arguments;
    std::string reason;
  };
  // Each way of naming an input is tried: models, groups files, --update, --model and databases. A
  // pipe given as the database to info, export or --update is reported as "cannot read" instead of
  // "not a regular file".
  const Case cases[] = {
      {"inspect " + pipe + ".step", "not a regular file"},
      {"tessellate " + pipe + ".brep", "not a regular file"},
      {"enumerate " + pipe + ".step --out " + folder + "/x.vekdb", "not a regular file"},
      {"enumerate " + model + " --groups " + pipe + ".json --out " + folder + "/x.vekdb", "not a regular file"},
      {"enumerate " + model + " --groups " + folder + "/folder.json --out " + folder + "/x.vekdb", "is a folder"},
      {"enumerate " + model + " --update " + pipe + ".vekdb --out " + folder + "/x.vekdb", "cannot read"},
      {"split " + pipe + ".brep --body 0 --direction 0,0,1" + halves, "not a regular file"},
      {"render " + pipe + ".step --out " + folder + "/p.png", "not a regular file"},
      {"pieces " + database + " --model " + pipe + ".step", "not a regular file"},
      {"info " + pipe + ".vekdb", "cannot read"},
      {"export " + pipe + ".vekdb --out " + folder + "/m.stl", "cannot read"},
  };
  for (const Case& c : cases) {
    // If the time runs out the exit status is 124, which is not the 1 expected below.
    const Outcome outcome = RunVekgeom(c.arguments, kWithinAMinute);
    ExpectOneLineError(outcome, c.arguments, 1);
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << c.arguments << ": " << outcome.err;
  }
  // Nothing was written beside the inputs.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5) << folder;
  fs::remove_all(folder);
  std::remove(model.c_str());
}

TEST(InputFilesTest, GroupsNestedTooDeeplyAreRefusedAtOnce) {
  const std::string model = TempPath("nested_box.brep");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(model, {RealBox({0, 0, 0}, {2, 3, 4})}, error), VEK_OK) << error;
  // Builds all the opening marks and then all the closing ones: "[", "]" and 3 give "[[[]]]".
  auto nested = [](const std::string& open, const std::string& close, std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += open;
    for (std::size_t i = 0; i < levels; ++i) text += close;
    return text;
  };
  struct Case {
    std::string content;
    std::string expected;
  };
  const std::string deep = "the groups are nested more than 64 levels deep";
  const Case cases[] = {
      {nested("[", "]", 64), ":1: a group must be an object"},  // as deep as may be
      {nested("[", "]", 65), ":1: " + deep},
      {"[\n" + nested("[", "]", 100), ":2: " + deep},
      {nested("[", "]", 300000), ":1: " + deep},
      {"[" + nested("{\"kind\": ", "}", 300000) + "]", ":1: " + deep},
  };
  for (const Case& c : cases) {
    const std::string groups = WriteFile("nested_groups.json", c.content);
    const Outcome outcome = RunVekgeom("enumerate " + model + " --groups " + groups, kWithinAMinute);
    // Some contents are hundreds of thousands of characters long, so only the first 80 label a
    // failure.
    ExpectOneLineError(outcome, c.content.substr(0, 80), 2);
    EXPECT_NE(outcome.err.find(groups + c.expected), std::string::npos) << outcome.err.substr(0, 400);
  }
  std::remove(model.c_str());
}

TEST(InputFilesTest, ADatabaseFileChangedSinceItWasOpenedIsSaidToHaveChanged) {
  ASSERT_FALSE(DemoDatabase().empty());
  struct Case {
    std::string change;
    std::function<void(const std::string&)> make;
  };
  // Appending leaves the old bytes where they were and cutting removes half of them; both must be
  // noticed.
  const Case cases[] = {
      {"bytes appended", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }},
      {"cut short", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
  };
  for (const Case& c : cases) {
    const std::string path = TempPath("changed.vekdb");
    // Works on a copy, so the demo database itself stays unchanged. The second case finds the
    // altered copy of the first at this path, and without overwrite_existing the copy would fail.
    fs::copy_file(DemoDatabase(), path, fs::copy_options::overwrite_existing);
    const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
    bool done = false;
    ASSERT_EQ(db->OpenDatabaseFile(VEKUtf8ToWide(path).c_str(), done), VEK_OK);
    vek_shared_array<float> positions, normals, firstAxes, secondAxes;
    vek_long count = 0;
    // Face 0 can be read before the change, so the failure of the same call below comes from the
    // change alone.
    ASSERT_EQ(db->GetFaceTessellation(0, positions, normals, firstAxes, secondAxes, count), VEK_OK);
    const std::string failure = "cannot read the triangles of face number 0";
    // While the file is as it was when opened, the message is just the path and the given failure.
    EXPECT_EQ(vekgeom::DatabaseReadError(path, failure, *db), "'" + path + "': " + failure);

    c.make(path);
    // The database is still open and has already read this face once, but it must not answer from
    // the earlier read.
    ASSERT_NE(db->GetFaceTessellation(0, positions, normals, firstAxes, secondAxes, count), VEK_OK) << c.change;
    // The given failure is replaced, not extended: the user learns that the file changed and what
    // to do about it.
    EXPECT_EQ(vekgeom::DatabaseReadError(path, failure, *db),
              "cannot read '" + path + "': it changed on disk since it was opened; open it again")
        << c.change;
  }
}

}  // namespace
