// vekgeom info FILE [--json]: what a database file holds.
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "database/geometry_db.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "vek/exports.h"

namespace vekgeom {

namespace {

struct InfoOptions {
  std::string path;
  bool json = false;
};

int RunInfo(const InfoOptions& options) {
  const shared_ptr<CGeometryDB> db = boost::static_pointer_cast<CGeometryDB>(VEK_Geometry::Instance());
  bool done = false;
  const vek_long result = db->OpenDatabaseFile(WidePath(options.path).c_str(), done);
  if (result != VEK_OK || !done) {
    const char* meaning = result == VEK_NOT_AVAILABLE     ? "missing, or cannot be opened"
                          : result == VEK_INVALID_ARGUMENT ? "not a database file, or a damaged one"
                                                           : nullptr;
    return Fail(ResultError("cannot read " + Quoted(options.path), result, meaning));
  }
  std::int32_t version = 0;
  {
    std::ifstream in(options.path, std::ios::binary);
    in.seekg(14);
    in.read(reinterpret_cast<char*>(&version), 4);
  }

  nlohmann::ordered_json sections;
  set_guid bodies;
  for (const KnownBody& known : db->KnownBodies()) bodies.insert(known.id);
  sections["bodyGroups"] = db->BodyGroups().size();
  sections["bodies"] = bodies.size();
  sections["flaggedBodyIds"] = db->FlaggedBodyIds().size();
  sections["faceKeyBases"] = db->KeyBases().size();
  sections["primaryBodies"] = db->PrimaryBodies().size();
  sections["secondaryBodies"] = db->SecondaryBodies().size();
  sections["tertiaryBodies"] = db->TertiaryBodies().size();
  sections["geometries"] = db->Geometries().size();
  sections["bodyPieces"] = db->BodyPieces().size();
  sections["faceTable"] = db->Faces().size();
  sections["cacheBodyIds"] = db->CacheBodyIds().size();
  sections["faceBodyIdCache"] = db->FaceBodyIdCache().size();
  sections["faceBodyIdCache2"] = db->FaceBodyIdCache2().size();

  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  for (const auto& record : db->Geometries()) {
    long long triangles = 0;
    for (vek_long number : record->faceNumbers) {
      const FaceEntry& entry = db->FindFaceEntry(number);
      if (entry.record) triangles += entry.record->triangleCount;
    }
    nlohmann::ordered_json item;
    item["kind"] = record->kind;
    item["guid"] = VEKWideToUtf8(guid_utils::ToString(record->id));
    item["bodies"] = record->bodies.size();
    item["faces"] = record->faceNumbers.size();
    item["triangles"] = triangles;
    item["maxDeviation"] = record->maxDeviation;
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
  for (const auto& item : sections.items()) std::cout << "  " << std::left << std::setw(18) << item.key() << item.value() << "\n";
  std::cout << "\ngeometry records\n";
  std::size_t index = 0;
  for (const auto& item : records) {
    std::cout << "  #" << index++ << "  kind " << item["kind"] << "  " << item["guid"].get<std::string>() << "  bodies "
              << item["bodies"] << "  faces " << item["faces"] << "  triangles " << item["triangles"]
              << "  maxDeviation " << item["maxDeviation"] << "\n";
  }
  return 0;
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* command = AddCommand(app, "info", "Show what a database file holds: sections and geometry records",
                                 [options] { return RunInfo(*options); });
  command->add_option("FILE", options->path, "Database file")->required();
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
