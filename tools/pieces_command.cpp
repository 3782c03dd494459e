// vekgeom pieces DB.vekdb [--body N|NAME] [--model MODEL] [--json]
// Which pieces of each primary body, and of the domain, lie in each geometry record, with their
// volumes against the body's volume.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bodies/body_geometry.h"
#include "database/database_door.h"
#include "frontend/model_bodies.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/file_checks.h"
#include "tools/progress.h"
#include "vek/exports.h"
#include "vek/system_helpers.h"
#include "vek/utils.h"

namespace vekgeom {

namespace {

// The command line parser fills this, and RunPieces reads it once parsing is done.
struct PiecesOptions {
  std::string path;
  std::string body;  // an index, or a name of the --model
  // Its count tells a --body that was not given from one given with an empty value.
  CLI::Option* bodyOption = nullptr;
  std::string model;
  bool partial = false;
  bool allowSuspect = false;
  bool json = false;
};

// Pieces whose volumes add up to the body's within this relative difference cover it.
constexpr double kAgreement = 1e-6;
// Pieces in one record that hold more than the whole by this much cannot be right.
constexpr double kExcess = 1e-4;

// The answer for one body, or the domain, in one geometry record.
struct RecordPieces {
  vek_long result = VEK_OK;
  std::size_t pieces = 0;
  double volume = 0.0;
  // The kernel doubted a Boolean behind the pieces or the record, or the pieces hold more than the
  // whole: their volume may be wrong.
  bool suspect = false;
};

// One line of the report: a primary body or the domain, with an entry in records for each geometry
// record, in record order. The null id stays for the domain, and failed is set when at least one
// record's query failed.
struct BodyRow {
  std::string name;      // the body's index, or "domain"
  std::string partName;  // the body's name in the model, where it has one
  GUID id = guid_utils::null_guid();
  double volume = 0.0;
  std::vector<RecordPieces> records;
  double piecesVolume = 0.0;
  bool failed = false;

  bool Suspect() const {
    return std::any_of(records.begin(), records.end(), [](const RecordPieces& r) { return r.suspect; });
  }

  // The tolerance is relative for volumes above 1 and absolute below: a volume of 2000 may be off
  // by 0.002, one of 0.5 by 0.000001. A failed row never agrees, since its sum may lack pieces.
  bool Agrees() const {
    return !failed && std::abs(piecesVolume - volume) <= kAgreement * std::max(std::abs(volume), 1.0);
  }
};

// Asks each record for its pieces of the body and sums their volumes. A null body stands for the
// domain, so the whole's volume comes from the caller and is not measured here.
BodyRow PiecesOf(IVEKGeometryDatabase& db, const std::string& name, const shared_ptr<IVEKBody>& body, double volume) {
  const vek::DatabaseDoor door(db);
  BodyRow row;
  row.name = name;
  if (body) body->GetGUID(row.id);
  row.volume = volume;
  vek_long count = 0;
  db.GetGeometryCount(count);
  for (vek_long g = 0; g < count; ++g) {
    RecordPieces record;
    vek_shared_array<shared_ptr<IVEKBody>> pieces;
    record.result = db.GetBodyPieces(body, g, pieces);
    // A failed query marks the row, but the loop goes on and still adds an entry, so the entries
    // keep matching the record numbers and the printed columns.
    if (record.result != VEK_OK) row.failed = true;
    record.pieces = pieces.size();
    // Doubt adds up from three sources: the record itself, each of its pieces, and a volume larger
    // than the whole.
    record.suspect = door.IsSuspect(static_cast<std::size_t>(g));
    for (const shared_ptr<IVEKBody>& piece : pieces) {
      record.volume += vek::GetBodyVolume(piece);
      record.suspect = record.suspect || vek::IsSuspect(piece);
    }
    // The excess is judged per record, not on the sum over records. For a whole of 2000, a record
    // is suspect once its pieces hold more than 2000.2.
    record.suspect = record.suspect || record.volume > volume + kExcess * std::max(std::abs(volume), 1.0);
    row.piecesVolume += record.volume;
    row.records.push_back(record);
  }
  return row;
}

// Each edge is held at zero or above before multiplying, so a box with minimum above maximum has
// volume 0; two negative edges would otherwise give a positive product.
double BoxVolume(const vek::Box& box) {
  return std::max(0.0, box.max[0] - box.min[0]) * std::max(0.0, box.max[1] - box.min[1]) *
         std::max(0.0, box.max[2] - box.min[2]);
}

// A failed query outranks the rest, because its sum says nothing about coverage. Doubt is appended
// to either of the other verdicts.
std::string Verdict(const BodyRow& row) {
  const char* const whole = row.name == "domain" ? "domain" : "body";
  if (row.failed) return "a query failed";
  const std::string doubt = row.Suspect() ? "; suspect: the kernel's Booleans may be wrong" : "";
  if (row.Agrees()) return std::string("pieces cover the ") + whole + doubt;
  // Four significant digits: pieces of 1999 in a body of 2000 read as 99.95%. A whole of zero
  // volume shows 0 instead of dividing by it.
  std::ostringstream text;
  text << std::setprecision(4) << "pieces hold " << (row.volume != 0.0 ? 100.0 * row.piecesVolume / row.volume : 0.0)
       << "% of the " << whole << doubt;
  return text.str();
}

// The name decides the shape of the object: the domain has no body, name or guid. Any other name
// must be a decimal index, as ComputeRows makes it, since std::stoi throws on text that is no
// number.
nlohmann::ordered_json RowToJson(const BodyRow& row) {
  nlohmann::ordered_json item;
  if (row.name != "domain") {
    item["body"] = std::stoi(row.name);
    // A body without a model name gets a JSON null, so the key is there for every body.
    item["name"] = row.partName.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(row.partName);
    item["guid"] = VEKWideToUtf8(guid_utils::ToString(row.id));
  }
  item["volume"] = row.volume;
  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  for (const RecordPieces& record : row.records) {
    nlohmann::ordered_json entry = {{"pieces", record.pieces}, {"volume", record.volume}};
    // The result code appears only for a failed query; its absence means success.
    if (record.result != VEK_OK) entry["result"] = record.result;
    entry["suspect"] = record.suspect;
    records.push_back(entry);
  }
  item["records"] = records;
  item["piecesVolume"] = row.piecesVolume;
  item["covered"] = row.Agrees();
  item["suspect"] = row.Suspect();
  return item;
}

std::string RowLabel(const BodyRow& row) { return row.partName.empty() ? row.name : row.name + " " + row.partName; }

void PrintRow(std::ostream& out, const BodyRow& row, int labelWidth) {
  out << "  " << std::left << std::setw(labelWidth) << RowLabel(row) << std::right << std::setw(14)
      << std::setprecision(8) << row.volume;
  for (const RecordPieces& record : row.records) {
    // The cell is put together in its own stream because setw pads only the next item written;
    // this way the whole "pieces / volume" text is aligned to 24 characters, as in the heading. A
    // question mark follows a suspect volume.
    std::ostringstream cell;
    if (record.result != VEK_OK) cell << "code " << record.result;
    else cell << record.pieces << " / " << std::setprecision(8) << record.volume << (record.suspect ? "?" : "");
    out << "  " << std::setw(24) << cell.str();
  }
  out << "  " << std::setw(14) << std::setprecision(8) << row.piecesVolume << "  " << Verdict(row) << "\n";
}

// The names that a model gives the database's primary bodies, found by their content GUIDs; a body
// of no name, or of no body of the model, keeps an empty one.
bool ModelNames(const std::string& model, bool partial, const std::vector<shared_ptr<IVEKBody>>& primary,
                std::vector<std::string>& names, std::string& error) {
  // The names vector must already have a place for each primary body, as entries are assigned by
  // index and not appended.
  std::vector<shared_ptr<IVEKTopolBody>> bodies;
  VEK_System::ModelAttributes attributes;
  VEK_System::LoadModelOptions loading;
  loading.partial = partial;
  if (VEK_System::LoadModel(model, bodies, attributes, error, loading) != VEK_OK) {
    error = ModelError(error, attributes.missing);
    return false;
  }
  // One index j serves both the GUIDs and the attributes, so both must keep the order of the
  // loaded bodies.
  const std::vector<GUID> ids = ContentGuids(bodies);
  // Every primary body is compared with every model body. A null GUID matches nothing, and where
  // several model bodies have the same GUID, the last one's name stays.
  for (std::size_t i = 0; i < primary.size(); ++i) {
    GUID id = guid_utils::null_guid();
    if (primary[i]) primary[i]->GetGUID(id);
    for (std::size_t j = 0; j < ids.size(); ++j)
      if (!(id == guid_utils::null_guid()) && ids[j] == id) names[i] = attributes.bodies[j].name;
  }
  return true;
}

// What the command found: a row per chosen body, then the domain's row.
struct PiecesReport {
  // The domain's row is last, and the JSON printer relies on it.
  std::vector<BodyRow> rows;
  std::size_t primaryCount = 0;
  vek_long recordCount = 0;
  vek::Box domain;
  double seconds = 0.0;
};

// The indices of the bodies --body names (all without it); an empty error when they are found.
std::vector<std::size_t> ChooseBodies(const PiecesOptions& options, const std::vector<std::string>& names,
                                      std::string& usageError) {
  // Without --body every index is chosen, and an empty database is no error. The caller learns of
  // a failure from the text in usageError, not from an empty result.
  const bool oneBody = options.bodyOption->count() != 0;
  std::vector<std::size_t> chosen;
  // A value of digits alone is taken as an index, even where a model name looks the same.
  const bool byIndex = !options.body.empty() && std::all_of(options.body.begin(), options.body.end(),
                                                            [](unsigned char c) { return std::isdigit(c) != 0; });
  // Indices are compared as text, so "01" does not find body 1 and a very long number cannot
  // overflow. A name may choose several bodies, as names need not be unique.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!oneBody || (byIndex ? options.body == std::to_string(i) : names[i] == options.body)) chosen.push_back(i);
  }
  // The message depends on the cause: an index that does not exist, a name given without a model
  // to look it up in, or a name the model gives to none of the bodies.
  if (oneBody && chosen.empty()) {
    if (byIndex)
      usageError = "--body: " + Quoted(options.path) + " has no body " + options.body + " (" +
                   std::to_string(names.size()) + " primary bodies)";
    else
      usageError = options.model.empty()
                       ? "--body " + Quoted(options.body) + " is a name: name bodies with --model MODEL"
                       : "--body: no body of " + Quoted(options.path) + " is named " + Quoted(options.body) + " in " +
                             Quoted(options.model);
  }
  return chosen;
}

// Names and primary bodies are parallel, and chosen holds indices into both. A null body gets no
// row, so a row's position may differ from its body's index; the row's name keeps the index.
std::vector<BodyRow> ComputeRows(IVEKGeometryDatabase& db, const std::vector<shared_ptr<IVEKBody>>& primary,
                                 const std::vector<std::string>& names, const std::vector<std::size_t>& chosen,
                                 const vek::Box& domain) {
  std::vector<BodyRow> rows;
  ProgressDisplay progress;
  progress.Stage("body pieces");
  for (std::size_t n = 0; n < chosen.size(); ++n) {
    const shared_ptr<IVEKBody>& body = primary[chosen[n]];
    if (body) {
      rows.push_back(PiecesOf(db, std::to_string(chosen[n]), body, vek::GetBodyVolume(body)));
      rows.back().partName = names[chosen[n]];
    }
    // The extra 1 in the divisor leaves a share for the domain, which is computed after the loop:
    // three bodies report 25, 50 and 75 percent.
    progress.Update(static_cast<long>(100 * (n + 1) / (chosen.size() + 1)));
  }
  // The domain is always queried, whatever --body chose, so the rows are never empty.
  rows.push_back(PiecesOf(db, "domain", shared_ptr<IVEKBody>(), BoxVolume(domain)));
  progress.Finish();
  return rows;
}

void PrintPiecesJson(const std::string& path, const PiecesReport& report) {
  nlohmann::ordered_json out;
  out["file"] = path;
  out["records"] = report.recordCount;
  out["domain"] = report.domain.MinMax();
  nlohmann::ordered_json bodies = nlohmann::ordered_json::array();
  // The bound stops before the last row, the domain's, which goes under its own key. The rows must
  // not be empty, as back() is read below.
  for (std::size_t i = 0; i + 1 < report.rows.size(); ++i) bodies.push_back(RowToJson(report.rows[i]));
  out["bodies"] = bodies;
  out["domainPieces"] = RowToJson(report.rows.back());
  out["seconds"] = report.seconds;
  PrintJson(out);
}

void PrintPiecesText(const std::string& path, const PiecesReport& report) {
  const vek::Box& box = report.domain;
  const vek_long count = report.recordCount;
  std::cout << "vekgeom pieces: " << path << ": " << report.primaryCount << " primary bodies, " << count
            << (count == 1 ? " record" : " records") << ", domain (" << box.min[0] << ", " << box.min[1] << ", "
            << box.min[2] << ") - (" << box.max[0] << ", " << box.max[1] << ", " << box.max[2] << ")\n\n";
  // Wide enough for "domain" and a space; longer labels widen the column for all rows.
  int labelWidth = 7;
  for (const BodyRow& row : report.rows) labelWidth = std::max(labelWidth, static_cast<int>(RowLabel(row).size()) + 1);
  std::cout << "  " << std::left << std::setw(labelWidth) << "body" << std::right << std::setw(14) << "volume";
  for (vek_long g = 0; g < count; ++g)
    std::cout << "  " << std::setw(24) << ("record " + std::to_string(g) + " pieces / volume");
  std::cout << "  " << std::setw(14) << "sum"
            << "\n";
  for (const BodyRow& row : report.rows) PrintRow(std::cout, row, labelWidth);
  // The fixed format is taken back afterwards, or later numbers on std::cout would be printed with
  // it too.
  std::cout << "\n  seconds " << std::fixed << std::setprecision(3) << report.seconds << "\n";
  std::cout.unsetf(std::ios::fixed);
}

// Opens the database, chooses the bodies, computes and prints the rows, and only then settles the
// exit code.
int RunPieces(const PiecesOptions& options) {
  const bool oneBody = options.bodyOption->count() != 0;
  // An empty value, or one that starts with a dash such as "-1", is refused before the database is
  // opened.
  if (oneBody && (options.body.empty() || options.body[0] == '-'))
    return FailUsage("--body needs a body's number from 0 or its name, not " + Quoted(options.body));
  const auto start = std::chrono::steady_clock::now();
  const shared_ptr<IVEKGeometryDatabase> db = VEK_Geometry::Instance();
  bool done = false;
  // Opening has two signals, the code and the done flag. A good code without done is reported as
  // VEK_NOT_AVAILABLE, so that the message does not rest on a success code.
  const vek_long opened = db->OpenDatabaseFile(WidePath(options.path).c_str(), done);
  if (opened != VEK_OK || !done)
    return Fail(DatabaseReadError(options.path, opened == VEK_OK ? VEK_NOT_AVAILABLE : opened));
  // The primary bodies and the domain box are the database model's, which no interface hands out.
  const vek::DatabaseDoor door(*db);
  const std::vector<shared_ptr<IVEKBody>> primary(door.PrimaryBodies().begin(), door.PrimaryBodies().end());
  // One place per primary body, empty until a model fills it; ChooseBodies also takes the number
  // of bodies from its size.
  std::vector<std::string> names(primary.size());
  std::string error;
  if (!options.model.empty() && !ModelNames(options.model, options.partial, primary, names, error)) return Fail(error);
  const std::vector<std::size_t> chosen = ChooseBodies(options, names, error);
  if (!error.empty()) return FailUsage(error);

  PiecesReport report;
  report.rows = ComputeRows(*db, primary, names, chosen, door.Domain());
  // The time covers opening the database and loading the model as well as the queries, but not the
  // printing.
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report.primaryCount = primary.size();
  report.domain = door.Domain();
  db->GetGeometryCount(report.recordCount);
  if (options.json) PrintPiecesJson(options.path, report);
  else PrintPiecesText(options.path, report);
  // The report is already printed at this point, so a failure still shows the rows that worked.
  // Failed queries are reported ahead of suspect ones, and --allow-suspect plays no part in them.
  std::size_t failed = 0;
  for (const BodyRow& row : report.rows) failed += row.failed ? 1 : 0;
  if (failed != 0) {
    return Fail(std::to_string(failed) + (failed == 1 ? " body's" : " bodies'") + " pieces could not be computed");
  }
  std::size_t suspect = 0;
  // Counts rows, not records: a body with doubt in three records counts once, and the domain's row
  // counts like a body's.
  for (const BodyRow& row : report.rows) suspect += row.Suspect() ? 1 : 0;
  if (suspect != 0)
    return FailSuspect(std::to_string(suspect) + (suspect == 1 ? " row's" : " rows'") + " pieces",
                       options.allowSuspect);
  return kExitSuccess;
}

}  // namespace

void AddPiecesCommand(CLI::App& app) {
  // The options are bound by reference and filled during parsing, after this function has
  // returned. The shared pointer captured by the command's callback keeps them alive until then.
  auto options = std::make_shared<PiecesOptions>();
  CLI::App* command =
      AddCommand(app, "pieces",
                 "Show which pieces of each body, and of the domain, lie in each geometry record of a database file",
                 [options] { return RunPieces(*options); });
  command->add_option("DB", options->path, "Database file, as vekgeom enumerate writes it")->required();
  // Set after the callback is made, which works because the callback shares the same struct and
  // reads it only when the command runs.
  options->bodyOption = command->add_option("--body", options->body,
                                            "Only this primary body (numbered from 0, as vekgeom inspect numbers the "
                                            "model's bodies), or the bodies of this name (with --model); the domain "
                                            "is always shown");
  command->add_option("--model", options->model,
                      "The model the database was made from: its bodies' names name the rows, and --body takes them");
  AddPartialFlag(*command, options->partial);
  AddAllowSuspectFlag(*command, options->allowSuspect);
  command->add_flag("--json", options->json, "Print JSON");
}

}  // namespace vekgeom
