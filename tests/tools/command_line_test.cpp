// What every vekgeom command shares: exit statuses, one-line errors, a quiet library log,
// file names as bytes.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;

// Runs the vekgeom program with good and bad command lines and checks what its commands have in
// common: the exit status, one error line on stderr that starts with "vekgeom: ", and no output
// left behind by a refused command. Tables of cases pair a command line with the option its error
// must name. The later tests compare stderr on a terminal with stderr elsewhere, the library's log
// with and without --verbose, and file names whose bytes are not UTF-8. Models and databases are
// made first, as the commands need real input to get as far as the value under test.
bool OneLineOnStderr(const Outcome& outcome) {
  return outcome.err.rfind("vekgeom: ", 0) == 0 && std::count(outcome.err.begin(), outcome.err.end(), '\n') == 1 &&
         outcome.err.back() == '\n';
}

TEST(CommandLineTest, UsageErrorsExitWithTwoAndHelpWithZero) {
  // The empty string is a call with no command at all; the others are an unknown command or
  // option, too few or too many files, and a value given to a flag.
  for (const std::string arguments : {"", "bogus", "--bogus", "info", "info a.vekdb b.vekdb", "demo --json=x"}) {
    const Outcome outcome = RunVekgeom(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << arguments;
    EXPECT_TRUE(OneLineOnStderr(outcome)) << arguments << ": " << outcome.err;
    // Nothing may reach stdout on an error, so a script that reads it can't take a message for
    // data.
    EXPECT_TRUE(outcome.out.empty()) << arguments;
  }
  EXPECT_NE(RunVekgeom("").err.find("no command given"), std::string::npos);
  for (const std::string arguments : {"--help", "info --help", "--version"}) {
    const Outcome outcome = RunVekgeom(arguments);
    EXPECT_EQ(outcome.exitCode, 0) << arguments;
    // Help and version were asked for, so they are output and count as success.
    EXPECT_FALSE(outcome.out.empty()) << arguments;
  }
}

TEST(CommandLineTest, BadOptionValuesAndUnknownOptionsExitWithTwoAndNameTheOption) {
  // One box, so 0 is its only valid body and --body 1 is already out of range. Likewise the
  // database's two records are 0 and 1, which makes --records 2 the first wrong number.
  const std::string model = TempPath("options_box.brep");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(model, {RealBox({0, 0, 0}, {2, 3, 4})}, error), VEK_OK) << error;
  const std::string database = DemoDatabase();  // two records
  ASSERT_FALSE(database.empty());
  const std::string mesh = TempPath("options.glb"), picture = TempPath("options.png");
  const std::string halves = " --out " + TempPath("options_a.brep") + " " + TempPath("options_b.brep");
  struct Case {
    std::string arguments;
    std::string option;
  };
  // Quotes such as '' are for the shell, which passes an empty argument on. Values like nan and
  // inf are ones that C's number parsing accepts, so the program has to refuse them itself. A few
  // cases are wrong only in company: --size next to --fine, or --records with a model in place of
  // a database.
  const Case cases[] = {
      {"export " + database + " --out " + mesh + " --records -1", "--records"},
      {"export " + database + " --out " + mesh + " --records abc", "--records"},
      {"export " + database + " --out " + mesh + " --records ''", "--records"},
      {"export " + database + " --out " + mesh + " --records 0,,1", "--records"},
      {"export " + database + " --out " + mesh + " --records 2", "--records"},
      {"render " + database + " --out " + picture + " --records 1,x", "--records"},
      {"render " + model + " --out " + picture + " --records 1", "--records"},
      {"split " + model + " --body 0 --direction nan,0,0" + halves, "--direction"},
      {"split " + model + " --body 0 --direction 0,inf,0" + halves, "--direction"},
      {"split " + model + " --body 0 --direction 0,0,0" + halves, "--direction"},
      {"split " + model + " --body 1 --direction 0,0,1" + halves, "--body"},
      {"split " + model + " --body -1 --direction 0,0,1" + halves, "--body"},
      {"tessellate " + model + " --size 1e-300", "--size"},
      {"tessellate " + model + " --fine --size 0.001", "--size"},
      {"tessellate " + model + " --size nan", "--size"},
      {"tessellate " + model + " --size inf", "--size"},
      {"pieces " + database + " --body -1", "--body"},
      {"pieces " + database + " --body 99", "--body"},
      {"-V", "-V"},
      {"--foo", "--foo"},
      {"inspect --bogus", "--bogus"},
      {"inspect " + model + " --bogus", "--bogus"},
      {"info -V " + database, "-V"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunVekgeom(c.arguments);
    ExpectOneLineError(outcome, c.arguments, 2);
    EXPECT_NE(outcome.err.find(c.option), std::string::npos) << c.arguments << ": " << outcome.err;
    // No case may have made either file: the value is refused before the output is opened.
    EXPECT_FALSE(std::ifstream(mesh).good() || std::ifstream(picture).good()) << c.arguments;
  }
  std::remove(model.c_str());
}

TEST(CommandLineTest, EmptyAndMalformedValuesExitWithTwoAndNameTheOption) {
  const std::string model = TempPath("values_box.brep");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(model, {RealBox({0, 0, 0}, {2, 3, 4})}, error), VEK_OK) << error;
  const std::string database = DemoDatabase();
  ASSERT_FALSE(database.empty());
  // Run in a folder of their own: a command that took an empty --out for none would write its
  // default output there.
  const std::string folder = TempPath("values_folder");
  // The folder must be new, since the check after each case is that it is still empty.
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // The valid form of the split cases below, run after them to show that they fail for their one
  // bad value and not for the rest of the line.
  const std::string split = "split " + model + " --body 0 --direction 0,0,1 --out a.brep b.brep";
  struct Case {
    std::string arguments;
    std::string option;
  };
  // Blanks in front and hexadecimal numbers are again forms that C's number parsing takes, while
  // an empty value or a missing list item could pass for a default or a zero. Each must be an
  // error that names its option.
  const Case cases[] = {
      {"enumerate " + model + " --out ''", "--out"},
      {"enumerate " + model + " --update ''", "--update"},
      {"enumerate " + model + " --groups ''", "--groups"},
      {"enumerate " + model + " --domain ' 0,0,0,1,1,1'", "--domain"},
      {"enumerate " + model + " --domain 0x0,0,0,1,1,1", "--domain"},
      {"enumerate " + model + " --domain 0,0,0,1,1,", "--domain"},
      {"demo --out ''", "--out"},
      {"tessellate " + model + " --out ''", "--out"},
      {"tessellate " + model + " --size ''", "--size"},
      {"tessellate " + model + " --size 0x10", "--size"},
      {"tessellate " + model + " --size ' 5'", "--size"},
      {"tessellate " + model + " --size '5 '", "--size"},
      {"tessellate " + model + " --fine=yes", "--fine"},
      {"export " + database + " --out ''", "--out"},
      {"export " + database + " --out m.stl --links=2", "--links"},
      {"render " + database + " --out ''", "--out"},
      {"render " + database + " --out p.png --view ''", "--view"},
      {"pieces " + database + " --model ''", "--model"},
      {"split " + model + " --body 0 --direction 0,0,1 --out '' b.brep", "--out"},
      {"split " + model + " --body '' --direction 0,0,1 --out a.brep b.brep", "--body"},
      {"split " + model + " --body 0x0 --direction 0,0,1 --out a.brep b.brep", "--body"},
      {"split " + model + " --body ' 0' --direction 0,0,1 --out a.brep b.brep", "--body"},
      {"split " + model + " --body 0 --direction ' 0,0,1' --out a.brep b.brep", "--direction"},
      {"split " + model + " --body 0 --direction 0,0x1,0 --out a.brep b.brep", "--direction"},
      {"split " + model + " --body 0 --direction 0,,1 --out a.brep b.brep", "--direction"},
      {"inspect " + model + " --faces=3", "--faces"},
      {"inspect " + model + " --json=true", "--json"},
      {"info " + database + " --verbose=1", "--verbose"},
  };
  for (const Case& c : cases) {
    // The text in front of the command moves the shell into the empty folder, so relative names
    // like a.brep would land there.
    const Outcome outcome = RunVekgeom(c.arguments, "cd " + folder + " &&");
    ExpectOneLineError(outcome, c.arguments, 2);
    EXPECT_NE(outcome.err.find(c.option), std::string::npos) << c.arguments << ": " << outcome.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.arguments << " wrote a file";
  }
  // The same values well formed are taken.
  EXPECT_EQ(RunVekgeom(split, "cd " + folder + " &&").exitCode, 0);
  // An exponent is a plain decimal form, here 50, and stays allowed although 0x10 is not.
  EXPECT_EQ(RunVekgeom("tessellate " + model + " --size 5e1").exitCode, 0);
  // By now the valid split has left its two halves in the folder, so it has to go with its
  // contents.
  std::filesystem::remove_all(folder);
  std::remove(model.c_str());
}

TEST(CommandLineTest, ProgressIsDrawnOnlyWhenStderrIsATerminal) {
  const std::string model = TempPath("progress_box.brep");
  std::string error;
  // The boxes overlap from (1,1,1) to (2,3,4), so the enumeration has an intersection to work on.
  ASSERT_EQ(VEK_System::SaveModel(model, {RealBox({0, 0, 0}, {2, 3, 4}), RealBox({1, 1, 1}, {5, 5, 5})}, error), VEK_OK)
      << error;
  const std::string database = TempPath("progress.vekdb");
  const std::string written[] = {TempPath("progress.stl"), TempPath("progress.png"), TempPath("progress_demo.vekdb")};
  // The order matters: enumerate writes the database that pieces, export and the first render
  // read.
  const std::string commands[] = {
      "enumerate " + model + " --out " + database,
      "pieces " + database,
      "export " + database + " --out " + written[0],
      "render " + database + " --out " + written[1],
      "render " + model + " --out " + written[1],
      "tessellate " + model,
      "demo --out " + written[2],
  };
  for (const std::string& arguments : commands) {
    const Outcome terminal = RunVekgeomOnTerminal(arguments);
    EXPECT_EQ(terminal.exitCode, 0) << arguments << ": " << terminal.err;
    // A bar redrawn in place, cleared at the end.
    EXPECT_NE(terminal.err.find("\r["), std::string::npos) << arguments << ": " << terminal.err;
    EXPECT_NE(terminal.err.find("%"), std::string::npos) << arguments << ": " << terminal.err;
    // The same command again with stderr not on a terminal. It must stay empty there, or logs
    // would fill with redrawn bars.
    const Outcome log = RunVekgeom(arguments);
    EXPECT_EQ(log.exitCode, 0) << arguments << ": " << log.err;
    EXPECT_EQ(log.err, "") << arguments;
  }
  for (const std::string& path : {model, database, written[0], written[1], written[2]}) std::remove(path.c_str());
}

TEST(CommandLineTest, TheLibraryLogSpeaksOnlyWithVerbose) {
  // A temporary folder that is not there leaves the database without a backing file.
  const Outcome quiet = RunVekgeom("demo", "TMPDIR=/nonexistent-vek");
  // Both runs fail in the same way. Without --verbose there is just the command's own line, which
  // names the folder; the library's message appears in the second run only.
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_TRUE(OneLineOnStderr(quiet)) << quiet.err;
  EXPECT_NE(quiet.err.find("the temporary folder takes no file: there is no folder '/nonexistent-vek'"),
            std::string::npos)
      << quiet.err;

  const Outcome verbose = RunVekgeom("demo --verbose", "TMPDIR=/nonexistent-vek");
  EXPECT_EQ(verbose.exitCode, 1);
  EXPECT_NE(verbose.err.find("GetTempFileName failed"), std::string::npos) << verbose.err;
}

// Compares the raw bytes that readdir gives, with no decoding between, so a name that was
// converted on its way to the disk is not found. A folder that can't be opened holds nothing: the
// loop ends at once and the answer is false.
bool FolderHolds(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  bool found = false;
  while (const dirent* entry = dir != nullptr ? readdir(dir) : nullptr) found = found || name == entry->d_name;
  if (dir != nullptr) closedir(dir);
  return found;
}

TEST(CommandLineTest, FileNamesThatAreNotUtf8AreKeptAsTheirBytes) {
  // Neither \xe8 before an l nor \xff before a dot is valid UTF-8. The process id keeps test runs
  // at the same time apart.
  const std::string name = std::to_string(getpid()) + "_mod\xe8le\xff.vekdb";
  const std::string path = testing::TempDir() + name;
  MadeFiles::Add(path);
  const Outcome demo = RunVekgeom("demo --json --out '" + path + "'");
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  EXPECT_TRUE(FolderHolds(testing::TempDir(), name));
  // JSON stays valid: the bytes that are not UTF-8 show as U+FFFD.
  const nlohmann::json summary = nlohmann::json::parse(demo.out);
  // Each of the two bad bytes turns into one U+FFFD, written ef bf bd in UTF-8. The name in the
  // JSON is therefore for display and can't be used to open the file.
  EXPECT_NE(summary["file"].get<std::string>().find("mod\xef\xbf\xbdle\xef\xbf\xbd.vekdb"), std::string::npos);

  const Outcome info = RunVekgeom("info --json '" + path + "'");
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // Reading the database back by its raw name and finding the same number of faces shows that info
  // opened the very file that demo wrote.
  EXPECT_EQ(nlohmann::json::parse(info.out)["sections"]["faceTable"], summary["faceEntries"]);

  // A missing file is a failure of the run, status 1, and not a usage error. The error line is no
  // JSON, so it carries the \xff byte as it was given.
  const Outcome inspect = RunVekgeom("inspect --json '" + testing::TempDir() + "missing\xff.step'");
  EXPECT_EQ(inspect.exitCode, 1);
  EXPECT_TRUE(OneLineOnStderr(inspect)) << inspect.err;
  EXPECT_NE(inspect.err.find("missing\xff.step"), std::string::npos);
}

}  // namespace
