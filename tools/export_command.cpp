// vekgeom export DB --out FILE: a database's stored triangles as a mesh file, one mesh per record.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/commands.h"
#include "tools/mesh_file.h"
#include "tools/record_meshes.h"

namespace vekgeom {

namespace {

struct ExportOptions {
  std::string database;
  std::string out;
  std::string records;
  bool recordsGiven = false;  // also when given empty, which is an error
  bool links = false;
  bool json = false;
};

int RunExport(const ExportOptions& options) {
  const char* format = MeshFormatOfPath(options.out);
  if (format == nullptr) {
    std::cerr << "vekgeom: cannot write '" << options.out << "': the output must end in " << MeshExtensionsText()
              << "\n";
    return 1;
  }
  shared_ptr<IVEKGeometryDatabase> db;
  std::string error;
  if (!OpenDatabase(options.database, db, error)) {
    std::cerr << "vekgeom: " << error << "\n";
    return 1;
  }
  vek_long count = 0;
  db->GetGeometryCount(count);
  std::vector<std::size_t> chosen;
  if (options.recordsGiven &&
      !ParseIndexList(options.records, static_cast<std::size_t>(count), "record", chosen, error)) {
    std::cerr << "vekgeom: --records: " << error << "\n";
    return 1;
  }
  std::vector<NamedMesh> meshes;
  {
    std::unique_ptr<ProgressDisplay> progress;
    if (isatty(STDERR_FILENO) == 1) progress.reset(new ProgressDisplay());
    if (!ReadRecordMeshes(*db, chosen, options.links, progress.get(), meshes, error)) {
      std::cerr << "vekgeom: " << options.database << ": " << error << "\n";
      return 1;
    }
  }
  if (!WriteMeshFile(options.out, format, meshes, error)) {
    std::cerr << "vekgeom: cannot write '" << options.out << "': " << error << "\n";
    return 1;
  }

  std::size_t total = 0;
  for (const NamedMesh& mesh : meshes) total += mesh.TriangleCount();
  if (options.json) {
    nlohmann::ordered_json out;
    out["database"] = options.database;
    out["output"] = options.out;
    out["meshes"] = nlohmann::ordered_json::array();
    for (const NamedMesh& mesh : meshes) out["meshes"].push_back({{"name", mesh.name}, {"triangles", mesh.TriangleCount()}});
    out["triangles"] = total;
    std::cout << out.dump(2) << "\n";
    return 0;
  }
  std::cout << options.database << " -> " << options.out << "\n";
  for (const NamedMesh& mesh : meshes)
    std::cout << "  " << mesh.name << ": " << mesh.TriangleCount() << " triangles"
              << (mesh.TriangleCount() == 0 ? " (left out)" : "") << "\n";
  std::cout << "written: " << total << " triangles\n";
  return 0;
}

}  // namespace

void AddExportCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand(
      "export", "Write a database's stored triangles to a mesh file, one named, coloured mesh per record");
  command->add_option("DATABASE", options->database, "Database file")->required();
  command->add_option("--out", options->out, "FILE.glb, FILE.gltf, FILE.ply, FILE.stl or FILE.obj")->required();
  CLI::Option* records = command->add_option("--records", options->records, "Only these records, e.g. 0,2 (default: every record)");
  command->add_flag("--links", options->links, "Add the overlap pieces linked with the records' faces, a mesh each");
  command->add_flag("--json", options->json, "Print JSON");
  command->callback([options, records, &exitCode] {
    options->recordsGiven = records->count() > 0;
    try {
      exitCode = RunExport(*options);
    } catch (const std::exception& e) {
      std::cerr << "vekgeom: " << e.what() << "\n";
      exitCode = 1;
    }
  });
}

}  // namespace vekgeom
