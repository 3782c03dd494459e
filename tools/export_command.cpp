// vekgeom export DB --out FILE: a database's stored triangles as a mesh file, one mesh per record.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "object_model/boost_names.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/file_checks.h"
#include "tools/index_list.h"
#include "tools/mesh_file.h"
#include "tools/record_meshes.h"

namespace vekgeom {

namespace {

struct ExportOptions {
  std::string database;
  std::string out;
  std::string records;
  CLI::Option* recordsOption = nullptr;  // given, even empty (an error), or not
  bool links = false;
  bool json = false;
};

// The checks that need no database come first: the output's ending, the files to be written and
// the syntax of the record list. A return on error before WriteMeshFile therefore leaves the
// output untouched. The value returned is the command's exit status.
int RunExport(const ExportOptions& options) {
  const char* format = MeshFormatOfPath(options.out);
  if (format == nullptr) {
    return FailUsage("cannot write " + Quoted(options.out) + ": the output must end in " + MeshExtensionsText());
  }
  // A nonzero status means CheckOutput has already printed its message. It is given every file the
  // export would write, so a file written beside the main output is held against the database as
  // well.
  if (const int status = CheckOutput("--out", MeshFilesOfPath(options.out), {{"the database", options.database}}))
    return status;
  std::string error;
  std::vector<std::size_t> chosen;
  // Without --records `chosen` stays empty, which stands for every record. An empty list that was
  // given is still parsed, so that it ends as an error instead of exporting everything.
  if (options.recordsOption->count() > 0 && !ParseIndexList(options.records, chosen, error))
    return FailUsage("--records " + error);
  shared_ptr<IVEKGeometryDatabase> db;
  if (!OpenDatabase(options.database, db, error)) return Fail(error);
  vek_long count = 0;
  db->GetGeometryCount(count);
  // The range can be checked only now, because the count comes from the open database: with 3
  // records, 0 to 2 are accepted and 3 is a usage error.
  if (!IndicesBelow(chosen, static_cast<std::size_t>(count), "record", error)) return FailUsage("--records: " + error);
  std::vector<NamedMesh> meshes;
  {
    // The block destroys the progress display before the mesh file is written and the results are
    // printed.
    const std::unique_ptr<ProgressDisplay> progress = TerminalProgress();
    if (!ReadRecordMeshes(*db, chosen, options.links, progress.get(), meshes, nullptr, error)) {
      return Fail(DatabaseReadError(options.database, error, *db));
    }
  }
  // A database keeps no unit: its bodies came from models in the kernel's millimetres.
  std::vector<std::string> written;
  if (!WriteMeshFile(options.out, format, meshes, kDefaultMetresPerUnit, written, error)) return Fail(error);

  std::size_t total = 0;
  for (const NamedMesh& mesh : meshes) total += mesh.TriangleCount();
  // This branch returns before the plain text below, so standard output carries the JSON alone.
  if (options.json) {
    nlohmann::ordered_json out;
    out["database"] = options.database;
    out["output"] = options.out;
    out["files"] = written;
    out["meshes"] = nlohmann::ordered_json::array();
    for (const NamedMesh& mesh : meshes)
      out["meshes"].push_back({{"name", mesh.name}, {"triangles", mesh.TriangleCount()}});
    out["triangles"] = total;
    PrintJson(out);
    return 0;
  }
  std::cout << options.database << " -> " << options.out << "\n";
  for (const NamedMesh& mesh : meshes)
    std::cout << "  " << mesh.name << ": " << mesh.TriangleCount() << " triangles"
              << (mesh.TriangleCount() == 0 ? " (left out)" : "") << "\n";
  std::cout << "written: " << total << " triangles\n";
  for (const std::string& file : written) std::cout << "written: " << file << "\n";
  return 0;
}

}  // namespace

void AddExportCommand(CLI::App& app) {
  // The callback's copy of this pointer keeps the options alive after the function returns; the
  // parser fills the same object through the references taken below.
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = AddCommand(
      app, "export", "Write a database's stored triangles to a mesh file, one named, coloured mesh per record",
      [options] { return RunExport(*options); });
  command->add_option("DATABASE", options->database, "Database file")->required();
  command->add_option("--out", options->out, "FILE.glb, FILE.gltf, FILE.ply, FILE.stl or FILE.obj")->required();
  options->recordsOption =
      command->add_option("--records", options->records, "Only these records, e.g. 0,2 (default: every record)");
  command->add_flag("--links", options->links, "Add the overlap pieces linked with the records' faces, a mesh each");
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
