// vekgeom batch on this machine as a user runs it: models made by the test (some damaged, one that
// never ends), their results and summary, failures named as the commands name them, and a batch
// killed halfway that a rerun finishes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/tools/batch_fixture.h"
#include "tests/tools/run_vekgeom.h"

// Runs the vekgeom program as a child process on small models written into a folder per test, then
// checks its exit status, its error line, the JSON summary and the files in the output folder.
// Expected figures and failure reasons mostly come from running the single commands on the same
// models, so the batch is measured against them and not against fixed numbers. Reruns into the
// same output folder show which results are kept. One test spawns the batch directly, with the
// environment declared here, because it has to kill that process.
extern char** environ;

namespace {

using namespace vek_test;
using nlohmann::json;

// Exit status of a command line that is refused. A batch that ran but had models that failed exits
// with 1, so the two can be told apart.
constexpr int kUsageError = 2;

// The sanitizers make every command several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowness = 8.0;
#else
// Factor on the time limits that depend on a command's speed: the limit of 5 s becomes 40 s under
// the address sanitizer, the wait of 60 s becomes 480 s.
constexpr double kSlowness = 1.0;
#endif

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the path is handed to a command.
std::string WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  return path;
}

// The one line that `vekgeom ARGUMENTS` fails with, without its "vekgeom: ".
std::string ErrorOf(const std::string& arguments) {
  const Outcome outcome = RunVekgeom(arguments);
  EXPECT_EQ(1, outcome.exitCode) << arguments;
  // Without a newline, find gives npos and the whole text is taken. The 9 below is the length of
  // "vekgeom: "; a line without that prefix comes back unchanged.
  std::string line = outcome.err.substr(0, outcome.err.find('\n'));
  return line.rfind("vekgeom: ", 0) == 0 ? line.substr(9) : line;
}

json JsonOf(const Outcome& outcome) {
  // With exceptions off, bad JSON gives a discarded value. The check then records the failure
  // along with the program's output, where an exception would hide it.
  const json document = json::parse(outcome.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << outcome.out << outcome.err;
  return document;
}

// Nothing is checked here: a file that holds no JSON gives a discarded value, and looking up a key
// in that throws and so fails the test.
json ReadJson(const std::string& path) { return json::parse(ReadAll(path), nullptr, false); }

// Waits for `done` up to `seconds`; whether it came.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the deadline, so one that already holds gives true even with no
  // time left. The steady clock keeps the wait right when the system time is changed.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(BatchCommandTest, EachModelGetsItsResultAndTheSummaryNamesEveryFailure) {
  TestFolder folder;
  // Three boxes and the cylinder that WriteBoxesModel adds make four bodies, the number expected
  // of plate-mesh below.
  WriteBoxesModel(folder / "plate.step", 3, 2.0);
  WriteBoxesModel(folder / "rows.brep", 2, 2.0);
  WriteLostPartModel(folder / "lost.step");
  WriteText(folder / "garbage.step", "ISO-10303-21;\nnot a model\n");
  const std::string db = DemoDatabase();
  // Model paths are relative to the manifest's folder, not to where the test runs. In rows.brep
  // bodies 0 and 1 are the boxes and 2 is the cylinder, so each group becomes one record, two in
  // all. The same file may appear twice as long as the names differ.
  const std::string manifest = WriteText(folder / "models.json", R"({"models": [
      "plate.step",
      {"model": "rows.brep", "groups": [{"kind": 0, "bodies": [0, 1]}, {"kind": 1, "bodies": [2]}]},
      {"model": "plate.step", "name": "plate-mesh", "command": "tessellate"},
      "lost.step",
      {"model": "lost.step", "name": "lost-partial", "partial": true},
      "garbage.step",
      "nowhere.step",
      {"model": ")" + db + R"(", "name": "demo", "command": "pieces"}]})");
  const std::string out = folder / "out";
  const Outcome run = RunVekgeom("batch " + manifest + " --out " + out + " --jobs 2 --json");
  // Three failures make the whole batch exit with 1, though the five other models finished and
  // their results are in the summary.
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("vekgeom: 3 of 8 models did not finish: see " + out + "/summary.json\n", run.err);
  const json summary = JsonOf(run);
  EXPECT_EQ(8, summary["ran"]);
  EXPECT_EQ(0, summary["kept"]);
  // What is printed and what is stored must agree; Comparable drops the times, memory, host and
  // folder first.
  EXPECT_EQ(Comparable(summary), Comparable(ReadJson(out + "/summary.json")));
  EXPECT_EQ(json({{"models", 8}, {"done", 5}, {"failed", 3}, {"timedOut", 0}, {"notRun", 0}}),
            Comparable(summary)["totals"]);

  // Each figure is the one the command gives on its own, and each file it wrote is there, whole.
  std::map<std::string, json> rows = RowsByName(summary);
  // The / of TestFolder binds tighter than +, so each path is put together before it joins the
  // command's text.
  const json plate = JsonOf(RunVekgeom("enumerate --json " + folder / "plate.step" + " --out " + folder / "p.vekdb"));
  EXPECT_EQ("done", rows["plate"]["outcome"]);
  EXPECT_EQ(plate["totals"]["records"], rows["plate"]["records"]);
  EXPECT_EQ(plate["totals"]["faces"], rows["plate"]["faces"]);
  EXPECT_EQ(plate["totals"]["triangles"], rows["plate"]["triangles"]);
  EXPECT_EQ(plate["records"][0]["volume"], rows["plate"]["volumes"][0]);
  EXPECT_EQ(json::array({"plate.vekdb"}), rows["plate"]["outputs"]);
  EXPECT_EQ(0, RunVekgeom("info " + out + "/plate.vekdb").exitCode);
  // The result file of a model holds the command's own JSON under "output", next to the
  // "arguments" it was run with.
  EXPECT_EQ(plate["records"], ReadJson(out + "/plate.json")["output"]["records"]);
  EXPECT_EQ(2, rows["rows"]["records"]);
  // Two models at once on the machine's cores: each has its share of them for its threads.
  const int share = std::max(1u, std::thread::hardware_concurrency() / 2);
  // With 8 cores and two jobs the command gets --threads 4. A single core, or a count the system
  // can't tell, would give 0 and is raised to 1. The outputs are named relative to the batch's
  // folder, the model by its full path.
  EXPECT_EQ(json({"enumerate", folder / "rows.brep", "--out", "./rows.vekdb", "--groups", "./batch/groups/rows.json",
                  "--threads", std::to_string(share), "--json"}),
            ReadJson(out + "/rows.json")["arguments"]);
  const json mesh = JsonOf(RunVekgeom("tessellate --json " + folder / "plate.step"));
  EXPECT_EQ(mesh["triangles"], rows["plate-mesh"]["triangles"]);
  EXPECT_EQ(4, rows["plate-mesh"]["bodies"]);
  EXPECT_TRUE(std::ifstream(out + "/plate-mesh.glb").good());
  // The same damaged file fails as "lost" and finishes here; the "partial" setting makes the
  // difference.
  EXPECT_EQ("done", rows["lost-partial"]["outcome"]);
  EXPECT_EQ(2, rows["demo"]["records"]);

  // A failure is named in the words of the command that failed, and leaves no output behind.
  const std::string elsewhere = " --out " + folder / "x.vekdb";
  // The reasons are taken from enumerate itself, run on the same files, so a new wording of a
  // message needs no change here.
  const struct {
    const char* name;
    std::string reason;
  } failures[] = {
      {"lost", ErrorOf("enumerate " + folder / "lost.step" + elsewhere)},
      {"garbage", ErrorOf("enumerate " + folder / "garbage.step" + elsewhere)},
      {"nowhere", ErrorOf("enumerate " + folder / "nowhere.step" + elsewhere)},
  };
  for (const auto& failure : failures) {
    EXPECT_EQ("failed", rows[failure.name]["outcome"]) << failure.name;
    EXPECT_EQ(failure.reason, rows[failure.name]["reason"]) << failure.name;
    // Two empty reasons would pass the comparison above, so an empty one has to fail on its own.
    EXPECT_FALSE(failure.reason.empty()) << failure.name;
    EXPECT_FALSE(std::ifstream(out + "/" + failure.name + ".vekdb").good()) << failure.name;
  }

  // A rerun keeps what finished and runs the failures again; --collect reads the same summary.
  const Outcome again = RunVekgeom("batch " + manifest + " --out " + out);
  // The failures are unchanged, so the rerun exits with 1 again. Without --json the progress and
  // totals come as plain text.
  EXPECT_EQ(1, again.exitCode);
  EXPECT_NE(std::string::npos, again.out.find("8 models, 5 kept from an earlier run, 3 to run")) << again.out;
  EXPECT_NE(std::string::npos, again.out.find("8 models: 5 done, 3 failed, 0 timed out, 0 not run")) << again.out;
  for (const auto& failure : failures)
    EXPECT_NE(std::string::npos, again.out.find("failed: " + failure.reason)) << again.out;
  EXPECT_EQ(Comparable(summary), Comparable(JsonOf(RunVekgeom("batch --collect " + out + " --json"))));
}

TEST(BatchCommandTest, AModelPastTheTimeLimitIsStoppedAndTheOthersGoOn) {
  TestFolder folder;
  WriteBoxesModel(folder / "small.step", 1, 1.0);
  MakeStuckModel(folder / "stuck.step");
  // A whole number of seconds in both builds, 5 or 40, so the casts to int below lose nothing and
  // the reason's text can be matched exactly.
  const double limit = 5.0 * kSlowness;
  // The stuck model stands first, so the small one shows that the batch goes on after or beside
  // it.
  const std::string manifest = WriteText(folder / "models.txt", "stuck.step\nsmall.step\n");
  const Outcome run = RunVekgeom("batch " + manifest + " --out " + folder / "out" + " --timeout " +
                                 std::to_string(static_cast<int>(limit)) + " --json");
  EXPECT_EQ(1, run.exitCode) << run.err;
  std::map<std::string, json> rows = RowsByName(JsonOf(run));
  EXPECT_EQ("timed out", rows["stuck"]["outcome"]);
  EXPECT_EQ("stopped after the time limit of " + std::to_string(static_cast<int>(limit)) + " s",
            rows["stuck"]["reason"]);
  EXPECT_GE(rows["stuck"]["seconds"].get<double>(), limit);
  EXPECT_EQ("done", rows["small"]["outcome"]);
  // The stopped command is gone.
  EXPECT_TRUE(WaitFor([&] { return !CommandRunsOn(folder / "stuck.step"); }, 5.0));
}

TEST(BatchCommandTest, ABatchKilledHalfwayTakesItsCommandsWithItAndARerunDoesOnlyTheRest) {
  TestFolder folder;
  std::string list;
  // The size is taken from the list's length before the model's own line is added. Each "mN.step"
  // line has 8 characters and the stuck one 11, which gives sizes 1.0, 1.8, 2.6, 4.5 and 5.3: no
  // two models are alike.
  for (const char* name : {"m1", "m2", "m3", "stuck", "m4", "m5"}) {
    if (std::string(name) != "stuck")
      WriteBoxesModel(folder / (std::string(name) + ".step"), 2, 1.0 + list.size() / 10.0);
    list += std::string(name) + ".step\n";
  }
  MakeStuckModel(folder / "stuck.step");
  const std::string manifest = WriteText(folder / "models.txt", list);
  const std::string out = folder / "out";

  // One model at a time: the batch waits on the stuck one, with the three before it done.
  const std::vector<std::string> arguments = {VEKGEOM_PATH, "batch", manifest, "--out", out, "--jobs", "1"};
  // These pointers lead into the strings of `arguments`, which must stay unchanged until the spawn
  // is done. The null pointer at the end is how posix_spawn finds the end of the list.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t batch = -1;
  // Spawned without a shell or helper between, so the process id is that of the batch itself and
  // the kill below hits nothing else.
  ASSERT_EQ(0, posix_spawn(&batch, VEKGEOM_PATH, &actions, nullptr, argv.data(), environ));
  posix_spawn_file_actions_destroy(&actions);
  // The answer is kept and asserted only after the kill and the waitpid; an assertion here would
  // leave the test with the batch still running. SIGKILL can't be caught, so the batch gets no
  // chance to stop its command itself.
  const bool waiting = WaitFor([&] { return CommandRunsOn(folder / "stuck.step"); }, 60.0 * kSlowness);
  ::kill(batch, SIGKILL);
  int status = 0;
  ::waitpid(batch, &status, 0);
  ASSERT_TRUE(waiting) << "the batch never came to the stuck model";
  EXPECT_TRUE(WaitFor([&] { return !CommandRunsOn(folder / "stuck.step"); }, 5.0))
      << "the command of the killed batch still runs";
  // Whole contents are kept, so a result that was written anew with other times would show in the
  // comparison after the rerun.
  std::map<std::string, std::string> before;
  for (const char* name : {"m1", "m2", "m3"}) before[name] = ReadAll(out + "/" + name + ".json");
  // With one job the models go in list order, so neither the stuck one nor those behind it may
  // have a result yet.
  for (const char* name : {"stuck", "m4", "m5"}) EXPECT_FALSE(std::ifstream(out + "/" + name + ".json").good()) << name;

  // The stuck model is mended; the rerun runs it and those after it, and keeps the rest as they were.
  ::unlink((folder / "stuck.step").c_str());
  WriteBoxesModel(folder / "stuck.step", 1, 1.0);
  const Outcome rerun = RunVekgeom("batch " + manifest + " --out " + out + " --json");
  EXPECT_EQ(0, rerun.exitCode) << rerun.err;
  const json summary = JsonOf(rerun);
  // Run are stuck, m4 and m5; kept are m1, m2 and m3.
  EXPECT_EQ(3, summary["ran"]);
  EXPECT_EQ(3, summary["kept"]);
  EXPECT_EQ(6, summary["totals"]["done"]);
  for (const auto& kept : before) EXPECT_EQ(kept.second, ReadAll(out + "/" + kept.first + ".json")) << kept.first;

  // A changed model runs again, and so does one whose output is gone; the others are kept.
  WriteBoxesModel(folder / "m2.step", 3, 1.0);
  ::unlink((out + "/m4.vekdb").c_str());
  const json third = JsonOf(RunVekgeom("--threads 1 batch " + manifest + " --out " + out + " --json"));
  EXPECT_EQ(2, third["ran"]);
  // Three boxes and the cylinder: the figure is from the new m2, not from its earlier result with
  // three bodies.
  EXPECT_EQ(4, RowsByName(third)["m2"]["bodies"]);
  // vekgeom --threads: the threads of every model.
  const json ran = ReadJson(out + "/m2.json")["arguments"];
  // The arguments end in "--threads", the number, "--json", as in rows.json above, so the number
  // is the last but one.
  EXPECT_EQ("1", ran[ran.size() - 2]);
}

TEST(BatchCommandTest, NamesComeFromTheFilesAndStayApart) {
  TestFolder folder;
  std::filesystem::create_directories(folder / "a");
  WriteBoxesModel(folder / "a/part.step", 1, 1.0);
  WriteBoxesModel(folder / "part.brep", 1, 1.0);
  // Here "part-2" is taken by the third entry. The first gets the bare stem "part", the second
  // skips to "part-3" and the fourth gets "part-4". Rows keep the manifest's order.
  const std::string manifest = WriteText(folder / "models.json", R"(["a/part.step", "part.brep",
      {"model": "part.brep", "name": "part-2"}, {"model": "part.brep", "command": "tessellate"}])");
  const Outcome run = RunVekgeom("batch " + manifest + " --out " + folder / "out" + " --json");
  EXPECT_EQ(0, run.exitCode) << run.err;
  const json summary = JsonOf(run);
  std::vector<std::string> names;
  for (const json& row : summary["models"]) names.push_back(row["name"]);
  // Given names first; the others take the file's stem, then the next free number.
  EXPECT_EQ(std::vector<std::string>({"part", "part-3", "part-2", "part-4"}), names);
  EXPECT_EQ(folder / "a/part.step", summary["models"][0]["model"]);
}

TEST(BatchCommandTest, AWrongManifestIsRefusedWithWhereItIsWrong) {
  TestFolder folder;
  WriteBoxesModel(folder / "a.step", 1, 1.0);
  const struct {
    // The name's ending tells how the manifest is read: .json as a document, .txt as one path a
    // line with # for comments. Messages count models from 0 and add the place in the document,
    // such as /1, or models/0 under a "models" key.
    const char* file;
    const char* text;
    const char* says;
  } cases[] = {
      {"bad.json", "[\"a.step\",", "holds no JSON document"},
      {"bad.json", "{\"modles\": []}", "unknown key \"modles\""},
      {"bad.json", "{\"command\": \"enumerate\"}", "no list of models"},
      {"bad.json", "[]", "names no model"},
      {"bad.json", "[3]", "model 0 (/0): a model is a path or an object"},
      {"bad.json", "[\"a.step\", {\"name\": \"x\"}]", "model 1 (/1): no \"model\""},
      {"bad.json", "[{\"model\": \"a.step\", \"command\": \"mesh\"}]", "unknown command 'mesh'"},
      {"bad.json", "[{\"model\": \"a.step\", \"command\": \"tessellate\", \"groups\": []}]",
       "\"groups\" is no setting of tessellate"},
      {"bad.json", "[{\"model\": \"a.step\", \"partial\": \"yes\"}]", "\"partial\" is true or false"},
      {"bad.json", "[{\"model\": \"a.step\", \"name\": \"a/x\"}]", "a name with '/'"},
      {"bad.json", "[{\"model\": \"a.step\", \"name\": \"summary\"}]", "the name of the batch's summary"},
      {"bad.json", "[{\"model\": \"a.step\", \"name\": \"x\"}, {\"model\": \"a.step\", \"name\": \"x\"}]",
       "model 1 (/1): the name 'x' is given to another model too"},
      {"bad.json", "{\"models\": [{\"model\": \"a.step\", \"colour\": 1}]}", "model 0 (models/0): unknown key"},
      {"bad.txt", "# nothing but a comment\n\n", "names no model"},
  };
  for (const auto& c : cases) {
    // Each case overwrites the file of the one before, and all share one output folder, which must
    // stay without a summary: a manifest is refused before any result is written.
    const std::string manifest = WriteText(folder / c.file, c.text);
    const Outcome outcome = RunVekgeom("batch " + manifest + " --out " + folder / "out");
    ExpectOneLineError(outcome, c.text);
    EXPECT_NE(std::string::npos, outcome.err.find(c.says)) << c.text << ": " << outcome.err;
    EXPECT_FALSE(std::ifstream(folder / "out/summary.json").good()) << c.text;
  }
  ExpectOneLineError(RunVekgeom("batch " + folder / "none.txt --out " + folder / "out"), "no manifest");
  ExpectOneLineError(RunVekgeom("batch --collect " + folder.Path()), "no batch to collect");
}

TEST(BatchCommandTest, AWrongCommandLineIsAUsageError) {
  TestFolder folder;
  WriteBoxesModel(folder / "a.step", 1, 1.0);
  const std::string manifest = WriteText(folder / "models.txt", "a.step\n");
  const std::string out = " --out " + folder / "out";
  std::filesystem::create_directories(folder / "mine");
  // A manifest that lies where the batch would write its own summary. With --out on the same
  // folder the run would overwrite its input, so the last case below must be refused.
  const std::string own = WriteText(folder / "mine/summary.json", "[\"../a.step\"]");
  // Some cases lack a part (no --out, no manifest), some give a value out of range, and some join
  // options that exclude each other, such as --slurm with --jobs or --collect with a manifest.
  const std::vector<std::string> cases = {
      manifest,
      "--out " + folder / "out",
      manifest + out + " --jobs 0",
      manifest + out + " --timeout -1",
      manifest + out + " --command mesh",
      manifest + out + " --partition main",
      manifest + out + " --slurm --jobs 2",
      "--collect " + folder / "out" + out,
      "--collect " + folder / "out " + manifest,
      manifest + out + " --array-task 0",
      manifest + out + " --threads 0",
      own + " --out " + folder / "mine",
  };
  for (const std::string& arguments : cases)
    ExpectOneLineError(RunVekgeom("batch " + arguments), arguments, kUsageError);
}

}  // namespace
