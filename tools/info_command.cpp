// vekgeom info FILE [--json]: what a database file holds.
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "database/database_sections.h"
#include "object_model/boost_names.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/file_checks.h"
#include "vek/exports.h"
#include "vek/utils.h"

namespace vekgeom {

namespace {

// Filled in by the command-line parser before RunInfo reads it.
struct InfoOptions {
  std::string path;
  bool json = false;
};

// Collects everything into JSON values first and then prints them either as one document or as
// text, so both forms show the same data. A failed open or an unreadable section list ends the
// command before anything is printed.
int RunInfo(const InfoOptions& options) {
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  bool done = false;
  const vek_long result = db->OpenDatabaseFile(WidePath(options.path).c_str(), done);
  vek::DatabaseSections read;
  if (result != VEK_OK || !done || !vek::GetDatabaseSections(*db, read)) {
    // After an open that succeeded, result is VEK_OK and would describe no failure, so
    // VEK_INVALID_ARGUMENT is reported for sections that cannot be read.
    return Fail(DatabaseReadError(options.path, result == VEK_OK && done ? VEK_INVALID_ARGUMENT : result));
  }
  const vek_long version = read.fileVersion;
  // The ordered type keeps the sections in the order of read.sizes; the plain json type would sort
  // them by key.
  nlohmann::ordered_json sections;
  for (const auto& size : read.sizes) sections[size.first] = size.second;

  // Made an array explicitly, so a database without records prints [] and not null.
  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  vek_long count = 0;
  db->GetGeometryCount(count);
  for (vek_long i = 0; i < count; ++i) {
    vek_shared_array<shared_ptr<IVEKBody>> bodies;
    vek_shared_array<vek_long> faceNumbers;
    vek_shared_array<vek_long> linkedFaceNumbers;
    vek_long triangles = 0;
    vek_long linkedTriangles = 0;
    vek_long kind = 0;
    GUID id = guid_utils::null_guid();
    double maxDeviation = 0.0;
    // The call takes no index: each one hands out a record, and the loop counts them. The linked
    // faces and triangles are received because the call returns them, but are not shown.
    db->GetNextGeometry(bodies, faceNumbers, linkedFaceNumbers, triangles, linkedTriangles, kind, id, maxDeviation);
    nlohmann::ordered_json item;
    item["kind"] = kind;
    item["guid"] = VEKWideToUtf8(guid_utils::ToString(id));
    item["bodies"] = bodies.size();
    item["faces"] = faceNumbers.size();
    item["triangles"] = triangles;
    item["maxDeviation"] = maxDeviation;
    records.push_back(item);
  }

  if (options.json) {
    nlohmann::ordered_json out;
    out["file"] = options.path;
    out["version"] = version;
    out["sections"] = sections;
    out["geometries"] = records;
    PrintJson(out);
    return 0;
  }
  std::cout << options.path << ": database file version " << version << "\n\nsections\n";
  // setw holds for the key alone and is used up by it, which matters because the JSON library
  // takes a stream's width as a request to indent.
  for (const auto& item : sections.items())
    std::cout << "  " << std::left << std::setw(18) << item.key() << item.value() << "\n";
  std::cout << "\ngeometry records\n";
  std::size_t index = 0;
  for (const auto& item : records) {
    // get<std::string>() prints the identifier bare; streaming the JSON value itself would put
    // quotes around it.
    std::cout << "  #" << index++ << "  kind " << item["kind"] << "  " << item["guid"].get<std::string>() << "  bodies "
              << item["bodies"] << "  faces " << item["faces"] << "  triangles " << item["triangles"]
              << "  maxDeviation " << item["maxDeviation"] << "\n";
  }
  return 0;
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  // Shared, because the option bindings and the callback use it after this function has returned;
  // the callback's copy of the pointer keeps it alive.
  auto options = std::make_shared<InfoOptions>();
  CLI::App* command = AddCommand(app, "info", "Show what a database file holds: sections and geometry records",
                                 [options] { return RunInfo(*options); });
  command->add_option("FILE", options->path, "Database file")->required();
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
