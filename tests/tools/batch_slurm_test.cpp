// vekgeom batch --slurm on a one-node Slurm cluster that the test starts and stops: the job array
// gives what the same batch gives on this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/one_node_slurm.h"
#include "tests/tools/batch_fixture.h"
#include "tests/tools/run_vekgeom.h"
#include "tools/child_program.h"

namespace {

using namespace vek_test;
using nlohmann::json;

json JsonOf(const Outcome& outcome) {
  const json document = json::parse(outcome.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << outcome.out << outcome.err;
  return document;
}

// The geometry records of a database file as `vekgeom info` lists them, without their GUIDs.
json Records(const std::string& database) {
  const vekgeom::ProgramRun info = vekgeom::RunProgram({VEKGEOM_PATH, "info", "--json", database}, "", 60.0);
  EXPECT_TRUE(info.exited && info.exitCode == 0) << database << ": " << info.err;
  json records = json::parse(info.out, nullptr, false).value("geometries", json::array());
  for (json& record : records) record.erase("guid");
  return records;
}

std::size_t FilesIn(const std::string& folder) {
  std::size_t count = 0;
  std::error_code ignored;
  for (auto it = std::filesystem::directory_iterator(folder, ignored); it != std::filesystem::directory_iterator();
       ++it)
    ++count;
  return count;
}

TEST(BatchSlurmTest, AJobArrayOfTwelveModelsGivesWhatTheBatchGivesHere) {
  const std::string why = OneNodeSlurm::WhyUnavailable();
  if (!why.empty()) GTEST_SKIP() << "no one-node Slurm cluster can run here: " << why;

  TestFolder folder;
  // Ten models that enumerate, tessellate or fail, one of a name that a shell would run code in,
  // and two damaged ones.
  json models = json::array();
  for (int i = 0; i < 8; ++i) {
    const std::string name = "part" + std::to_string(i) + ".step";
    WriteBoxesModel(folder / name, 1 + i % 3, 1.0 + 0.25 * i);
    models.push_back(name);
  }
  models[2] = {{"model", "part2.step"},
               {"groups", {{{"kind", 0}, {"bodies", {0, 1}}}, {{"kind", 1}, {"bodies", {2}}}}}};
  models.push_back({{"model", "part1.step"}, {"name", "mesh"}, {"command", "tessellate"}});
  const std::string odd = "it's \"odd\" $(touch made-by-a-shell) `touch too`.step";
  WriteBoxesModel(folder / odd, 2, 1.5);
  models.push_back(odd);
  WriteLostPartModel(folder / "lost.step");
  models.push_back("lost.step");
  std::ofstream(folder / "garbage.step") << "ISO-10303-21;\nnot a model\n";
  models.push_back("garbage.step");
  ASSERT_EQ(12u, models.size());
  std::ofstream(folder / "models.json") << models.dump();
  const std::string manifest = folder / "models.json";

  OneNodeSlurm cluster;
  std::string error;
  ASSERT_TRUE(cluster.Start(error)) << error;
  const std::string cluster_folder = cluster.Folder();

  const Outcome local = RunVekgeom("batch " + manifest + " --out " + folder / "here" + " --jobs 2 --json");
  const std::string there = folder / "there";
  const Outcome slurm =
      RunVekgeom("batch " + manifest + " --out " + there + " --slurm --partition batch --time 10 --mem 500M --json");
  EXPECT_EQ(1, local.exitCode) << local.err;
  EXPECT_EQ(1, slurm.exitCode) << slurm.err;
  const json here = JsonOf(local), array = JsonOf(slurm);
  EXPECT_EQ(Comparable(here), Comparable(array));
  EXPECT_EQ(json({{"models", 12}, {"done", 10}, {"failed", 2}, {"timedOut", 0}, {"notRun", 0}}),
            Comparable(array)["totals"]);
  EXPECT_EQ(12, array["ran"]);
  EXPECT_TRUE(array.contains("slurmJob"));
  // Each task wrote the database that the same command wrote here (but for the records' new GUIDs).
  for (const json& row : array["models"]) {
    for (const json& output : row["outputs"]) {
      const std::string file = output.get<std::string>();
      if (file.find(".vekdb") == std::string::npos) continue;
      EXPECT_EQ(Records(folder / ("here/" + file)), Records(there + "/" + file)) << file;
      EXPECT_EQ(row["records"], Records(there + "/" + file).size()) << file;
    }
  }
  EXPECT_EQ(12u, FilesIn(there + "/batch/slurm-logs"));
  // No path reached a shell: the job script is the same for every batch, and nothing ran the odd name.
  EXPECT_EQ(std::string::npos, ReadAll(there + "/batch/slurm-job.sh").find(folder.Path()));
  EXPECT_EQ("done", RowsByName(array)["it's \"odd\" $(touch made-by-a-shell) `touch too`"]["outcome"]);
  for (const std::string& place : {folder.Path(), there, folder / "here"})
    for (const char* made : {"made-by-a-shell", "too"})
      EXPECT_FALSE(std::filesystem::exists(place + "/" + made)) << place << "/" << made;

  // --collect later reads the same summary; a rerun submits only the models that failed.
  EXPECT_EQ(Comparable(array), Comparable(JsonOf(RunVekgeom("batch --collect " + there + " --json"))));
  const json rerun = JsonOf(RunVekgeom("batch " + manifest + " --out " + there + " --slurm --json"));
  EXPECT_EQ(2, rerun["ran"]);
  EXPECT_EQ(10, rerun["kept"]);
  EXPECT_NE(array["slurmJob"], rerun["slurmJob"]);

  // At most five models a task: three tasks of four give the same summary.
  const std::string chunked = folder / "chunked";
  const json shares = JsonOf(RunVekgeom("batch " + manifest + " --out " + chunked + " --slurm --per-task 5 --json"));
  EXPECT_EQ(Comparable(here), Comparable(shares));
  EXPECT_EQ(3u, FilesIn(chunked + "/batch/slurm-logs"));

  // Nothing of the cluster is left running once it stops.
  cluster.Stop();
  EXPECT_FALSE(CommandRunsOn(cluster_folder));
  EXPECT_FALSE(CommandRunsOn(there));
}

}  // namespace
