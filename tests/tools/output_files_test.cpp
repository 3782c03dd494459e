// The files vekgeom writes: never one of its inputs nor one another, whatever the spelling; only
// regular files replaced; whole or not at all, the old file kept when the disk is full.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/real_bodies.h"
#include "tests/tools/run_vekgeom.h"
#include "vek/system_helpers.h"

namespace {

using namespace vek_test;
namespace fs = std::filesystem;

// A model, a database and a groups file, each also reachable by other names: a symbolic link
// and a hard link whose extensions the commands write, and a spelling through a folder.
class OutputFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(VEK_System::SaveModel(model_, {RealBox({0, 0, 0}, {2, 3, 4})}, error), VEK_OK) << error;
    fs::create_directories(folder_);
    const Outcome enumerated = RunVekgeom("enumerate " + model_ + " --out " + database_);
    ASSERT_EQ(enumerated.exitCode, 0) << enumerated.err;
    fs::create_symlink(model_, Made("model_link.stl"));
    fs::create_hard_link(model_, Made("model_hard.bin"));  // beside model_hard.gltf, as its buffer file
    fs::create_symlink(database_, Made("database_link.glb"));
    fs::create_symlink(database_, Made("database_link.png"));
    fs::create_hard_link(model_, Made("model_hard.brep"));
  }
  void TearDown() override {
    std::error_code ignored;
    for (const std::string& path : made_) fs::remove_all(path, ignored);
    fs::remove_all(folder_);
  }

  std::string Made(const std::string& name) {
    made_.push_back(TempPath(name));
    return made_.back();
  }

  const std::string model_ = TempPath("identity_model.brep");
  const std::string database_ = TempPath("identity_model.vekdb");
  const std::string groups_ = WriteFile("identity_groups.json", R"([{"kind": 0, "bodies": [0]}])");
  const std::string folder_ = TempPath("identity_folder");
  std::vector<std::string> made_;
};

// A command that writes files: its arguments before --out, the extension of its output, and the
// files written beside the output, by extension (a .gltf file's .bin, an .obj file's .mtl, split's
// second half).
struct WritingCommand {
  std::string arguments;
  std::string extension;
  std::vector<std::string> beside;
};

std::vector<WritingCommand> WritingCommands(const std::string& model, const std::string& database) {
  return {
      {"demo", "vekdb", {}},
      {"enumerate " + model, "vekdb", {}},
      {"tessellate " + model, "ply", {}},
      {"tessellate " + model, "gltf", {"bin"}},
      {"export " + database, "glb", {}},
      {"export " + database, "obj", {"mtl"}},
      {"render " + database, "png", {}},
      {"split " + model + " --body 0 --direction 0,0,1", "step", {"brep"}},
  };
}

// `vekgeom COMMAND --out STEM.EXTENSION`, split's second half at STEM_2.brep.
std::string WriteTo(const WritingCommand& command, const std::string& stem) {
  std::string arguments = command.arguments + " --out " + stem + "." + command.extension;
  if (command.arguments.rfind("split", 0) == 0) arguments += " " + stem + "_2.brep";
  return arguments;
}

// The files of `vekgeom COMMAND --out STEM.EXTENSION`: the output and those beside it.
std::vector<std::string> FilesOf(const WritingCommand& command, const std::string& stem) {
  std::vector<std::string> files = {stem + "." + command.extension};
  for (const std::string& extension : command.beside)
    files.push_back(command.arguments.rfind("split", 0) == 0 ? stem + "_2." + extension : stem + "." + extension);
  return files;
}

// The names in a folder with their content.
std::map<std::string, std::string> FolderContent(const std::string& folder) {
  std::map<std::string, std::string> content;
  for (const auto& entry : fs::directory_iterator(folder))
    content[entry.path().filename()] = entry.is_regular_file() ? ReadAll(entry.path()) : "(no regular file)";
  return content;
}

// A small file system of its own (tmpfs, mounted where the test runs as root, as CI does), that the
// test can fill up or make read-only; unmounted at the end.
class SmallFileSystem {
 public:
  SmallFileSystem() : path_(TempPath("small_file_system")) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=16m") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    fs::remove_all(path_);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Fills the free space with one file.
  void Fill() {
    const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  void Free() { std::remove(File("filler").c_str()); }
  bool MakeReadOnly() { return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=16m") == 0; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST_F(OutputFilesTest, NoCommandWritesOverOneOfItsInputs) {
  const std::string viaFolder = folder_ + "/../" + fs::path(model_).filename().string();
  const std::string half = TempPath("identity_half.brep");
  const std::string cases[] = {
      "enumerate " + model_ + " --out " + model_,
      "enumerate " + model_ + " --out " + viaFolder,
      "enumerate " + model_ + " --out " + TempPath("model_link.stl"),
      "enumerate " + model_ + " --out " + TempPath("model_hard.brep"),
      "enumerate " + model_ + " --update " + model_,
      "enumerate " + model_ + " --update " + database_ + " --out " + model_,
      "enumerate " + model_ + " --groups " + groups_ + " --out " + groups_,
      "tessellate " + model_ + " --out " + TempPath("model_link.stl"),
      "tessellate " + model_ + " --out " + TempPath("model_hard.gltf"),
      "export " + database_ + " --out " + TempPath("database_link.glb"),
      "render " + database_ + " --out " + TempPath("database_link.png"),
      "split " + model_ + " --body 0 --direction 0,0,1 --out " + half + " " + viaFolder,
      "split " + model_ + " --body 0 --direction 0,0,1 --out " + TempPath("model_hard.brep") + " " + half,
  };
  const std::string model = ReadAll(model_), database = ReadAll(database_), groups = ReadAll(groups_);
  for (const std::string& arguments : cases) {
    const Outcome outcome = RunVekgeom(arguments);
    ExpectOneLineError(outcome, arguments, 2);
    EXPECT_TRUE(outcome.err.find("--out") != std::string::npos || outcome.err.find("--update") != std::string::npos)
        << outcome.err;
    EXPECT_TRUE(ReadAll(model_) == model && ReadAll(database_) == database && ReadAll(groups_) == groups)
        << arguments << " wrote over an input";
    EXPECT_FALSE(fs::exists(half)) << arguments;
  }
  // Updating a database in place is what --update is for.
  const Outcome update = RunVekgeom("enumerate " + model_ + " --update " + database_ + " --out " + database_);
  EXPECT_EQ(update.exitCode, 0) << update.err;
}

TEST_F(OutputFilesTest, AnOutputThatCannotBeWrittenFailsAtOnceWithTheSystemsReason) {
  struct Command {
    std::string arguments;  // before --out
    std::string extension;
  };
  const Command commands[] = {
      {"demo", "vekdb"},
      {"enumerate " + model_, "vekdb"},
      {"export " + database_, "glb"},
      {"render " + database_, "png"},
      {"tessellate " + model_, "stl"},
      {"split " + model_ + " --body 0 --direction 0,0,1", "brep"},
  };
  struct Place {
    std::string out;  // with the extension after it
    std::string reason;
  };
  std::vector<Place> places = {
      {"/nonexistent-vek/x.", "there is no folder '/nonexistent-vek'"},
      {"/proc/x.", "cannot create a file in '/proc': "},
      {folder_ + "/sub.", "it is a folder"},
  };
  if (geteuid() != 0) {  // the superuser writes into any folder
    const std::string locked = Made("identity_locked");
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    places.push_back({locked + "/x.", "permission denied"});
  }
  for (const Command& command : commands) {
    fs::create_directories(folder_ + "/sub." + command.extension);
    for (const Place& place : places) {
      std::string arguments = command.arguments + " --out " + place.out + command.extension;
      if (command.extension == "brep") arguments += " " + TempPath("identity_other.brep");
      const Outcome outcome = RunVekgeom(arguments);
      ExpectOneLineError(outcome, arguments, 1);
      EXPECT_NE(outcome.err.find(place.reason), std::string::npos) << arguments << ": " << outcome.err;
    }
    EXPECT_FALSE(fs::exists(TempPath("identity_other.brep")));
  }
}

// A pipe ("pipe"), a link to /dev/null ("null_link") or a device node of /dev/full ("full") at `path`.
bool MakeNode(const std::string& kind, const std::string& path) {
  if (kind == "pipe") return ::mkfifo(path.c_str(), 0644) == 0;
  if (kind == "full") return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  std::error_code error;
  fs::create_symlink("/dev/null", path, error);
  return !error;
}

TEST_F(OutputFilesTest, DevicesAndPipesAreNeitherReplacedNorRemoved) {
  // A device node of its own where the test may make one (as root), and a link to /dev/null.
  const std::string nodes = Made("identity_nodes");
  fs::create_directories(nodes);
  struct Node {
    std::string name;
    mode_t type;
  };
  std::vector<Node> kinds = {{"pipe", S_IFIFO}, {"null_link", S_IFCHR}};
  if (geteuid() == 0) kinds.push_back({"full", S_IFCHR});
  for (const WritingCommand& command : WritingCommands(model_, database_)) {
    for (const Node& kind : kinds) {
      const std::string stem = nodes + "/" + kind.name;
      const std::string node = stem + "." + command.extension;
      ASSERT_TRUE(MakeNode(kind.name, node)) << node;
      const std::string arguments = WriteTo(command, stem);
      const Outcome outcome = RunVekgeom(arguments);
      ExpectOneLineError(outcome, arguments, 1);
      EXPECT_NE(outcome.err.find("not a regular file"), std::string::npos) << arguments << ": " << outcome.err;
      struct stat status;
      EXPECT_TRUE(::stat(node.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == kind.type) << arguments;
      // Nothing else was written: the node is all the folder holds.
      EXPECT_EQ(FolderContent(nodes).size(), 1u) << arguments;
      fs::remove(node);
    }
  }
  struct stat null;
  EXPECT_TRUE(::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode));
}

TEST_F(OutputFilesTest, AFullDiskLeavesTheOldFilesAndSaysWhy) {
  SmallFileSystem disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no file system of its own can be mounted here (not root)";
  for (const WritingCommand& command : WritingCommands(model_, database_)) {
    const std::string stem = disk.File("old");
    for (const std::string& file : FilesOf(command, stem)) std::ofstream(file) << "old " << file << "\n";
    disk.Fill();
    const std::map<std::string, std::string> before = FolderContent(disk.Path());
    const std::string arguments = WriteTo(command, stem);
    const Outcome full = RunVekgeom(arguments);
    ExpectOneLineError(full, arguments, 1);
    EXPECT_NE(full.err.find("no space left on device"), std::string::npos) << arguments << ": " << full.err;
    EXPECT_TRUE(FolderContent(disk.Path()) == before) << arguments << " changed the old files or left others";

    // With room the same command replaces every old file.
    disk.Free();
    const Outcome room = RunVekgeom(arguments);
    EXPECT_EQ(room.exitCode, 0) << arguments << ": " << room.err;
    for (const std::string& file : FilesOf(command, stem)) {
      EXPECT_NE(ReadAll(file), "old " + file + "\n") << arguments;
      std::remove(file.c_str());
    }
    EXPECT_TRUE(fs::is_empty(disk.Path())) << arguments;
  }
}

TEST_F(OutputFilesTest, AnUpdateFileWrittenElsewhereIsOnlyRead) {
  // Another model: every record is rebuilt, and its triangles would be appended somewhere.
  const std::string moved = TempPath("identity_moved.brep");
  std::string error;
  ASSERT_EQ(VEK_System::SaveModel(moved, {RealBox({1, 0, 0}, {3, 3, 4})}, error), VEK_OK) << error;
  SmallFileSystem readOnly;
  struct Place {
    std::string name;
    std::string old;
  };
  std::vector<Place> places = {{"a writable file", TempPath("identity_old.vekdb")}};
  if (readOnly.Mounted()) places.push_back({"a read-only file system", readOnly.File("old.vekdb")});
  for (const Place& place : places) {
    fs::copy_file(database_, place.old, fs::copy_options::overwrite_existing);
    if (place.name == "a read-only file system") {
      ASSERT_TRUE(readOnly.MakeReadOnly());
    }
    const std::string old = ReadAll(place.old);
    const std::string out = TempPath("identity_new.vekdb");
    const Outcome outcome = RunVekgeom("enumerate --json " + moved + " --update " + place.old + " --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << place.name << ": " << outcome.err;
    EXPECT_EQ(nlohmann::json::parse(outcome.out)["rebuilt"], nlohmann::json::array({0})) << place.name;
    EXPECT_TRUE(ReadAll(place.old) == old) << place.name << ": the --update file was written";
    const Outcome info = RunVekgeom("info " + out);
    EXPECT_EQ(info.exitCode, 0) << place.name << ": " << info.err;
  }
}

TEST_F(OutputFilesTest, TwoOutputsAreNeverOneFileHoweverSpelled) {
  // Run in a folder of their own, where names are spelled relative to it.
  const std::string folder = Made("identity_outputs");
  fs::create_directories(folder + "/sub");
  fs::create_directory_symlink(folder + "/sub", folder + "/linked_sub");
  std::ofstream(folder + "/a.brep") << "a";
  fs::create_hard_link(folder + "/a.brep", folder + "/hard_a.brep");
  const std::string split = "split " + model_ + " --body 0 --direction 0,0,1 --out ";
  const std::string cases[] = {
      split + "h2.step ./h2.step",         split + "h2.step sub/../h2.step",
      split + folder + "/h2.step h2.step", split + "sub/h2.step linked_sub/h2.step",
      split + "a.brep hard_a.brep",
  };
  const std::map<std::string, std::string> before = FolderContent(folder);
  for (const std::string& arguments : cases) {
    const Outcome outcome = RunVekgeom(arguments, "cd " + folder + " &&");
    ExpectOneLineError(outcome, arguments, 2);
    EXPECT_NE(outcome.err.find("--out"), std::string::npos) << arguments << ": " << outcome.err;
    EXPECT_TRUE(FolderContent(folder) == before && fs::is_empty(folder + "/sub")) << arguments << " wrote a file";
  }
}

}  // namespace
