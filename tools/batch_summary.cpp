/*
 * Turns a batch's plan and the result files in its folder into one JSON document, which is then
 * saved, printed as a table or asked for its unfinished models. SummariseBatch takes the plan's
 * entries in order, has RowOf build a row from the result on disk, and adds up the totals from
 * those rows. The later steps work from the document alone and do not go back to the result files.
 * The JSON keys tie the two halves together: the small readers answer a missing or unfit field
 * with empty text or null, so a key renamed on one side shows as a blank cell, not as an error.
 */
#include "tools/batch_summary.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/batch_commands.h"
#include "tools/batch_result.h"
#include "tools/command_line.h"
#include "tools/json_file.h"

namespace vekgeom {

namespace {

using nlohmann::ordered_json;

const char* const kNotRun = "not run";
// The volumes a table shows of a model; the summary's JSON holds them all.
constexpr std::size_t kShownVolumes = 3;

// Builds one model's row. A finished model gets no "reason" key, which is how the table knows to
// print its outcome alone.
ordered_json RowOf(const std::string& folder, const BatchEntry& entry, const std::string& missingReason) {
  ordered_json row;
  row["name"] = entry.name;
  row["command"] = entry.command;
  row["model"] = entry.input;
  ModelResult result;
  // A result of another command or model under this name is an earlier batch's.
  if (!ReadResult(folder, entry.name, result) || result.command != entry.command || result.model != entry.input) {
    row["outcome"] = kNotRun;
    row["reason"] = missingReason;
    return row;
  }
  row["outcome"] = OutcomeText(result.outcome);
  if (result.outcome != ModelOutcome::kDone) row["reason"] = result.reason;
  // The figures become keys of the row itself, beside "name" and "outcome". update() throws unless
  // it is given an object, so FiguresOf has to return one for a failed model's null output too.
  // The keys set below replace figures of the same name.
  row.update(FiguresOf(entry.command, result.output));
  row["seconds"] = result.seconds;
  row["peakMemory"] = result.peakMemory;
  row["host"] = result.host;
  row["outputs"] = ordered_json::array();
  for (const OutputFile& file : result.outputs) row["outputs"].push_back(file.file);
  row["result"] = ResultFile(entry.name);
  return row;
}

// Empty text for a value that is not a number, so that a model without the figure leaves its cell
// blank.
std::string Number(const ordered_json& value, const char* format) {
  if (!value.is_number()) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, format, value.get<double>());
  return text;
}

// 3145728 bytes give "3.0".
std::string Mebibytes(const ordered_json& bytes) {
  return bytes.is_number() ? Number(bytes.get<double>() / (1 << 20), "%.1f") : std::string();
}

// A number stored as floating point gives empty text, even when it is whole.
std::string Count(const ordered_json& value) {
  return value.is_number_integer() ? std::to_string(value.get<long long>()) : std::string();
}

// Five volumes 1.5, 2, 3, 4 and 5 give "1.5, 2, 3, ... (5)": the first three, then how many there
// are in all.
std::string Volumes(const ordered_json& volumes) {
  if (!volumes.is_array()) return std::string();
  std::string text;
  for (std::size_t i = 0; i < volumes.size() && i < kShownVolumes; ++i)
    text += (i > 0 ? ", " : "") + Number(volumes[i], "%.6g");
  if (volumes.size() > kShownVolumes) text += ", ... (" + std::to_string(volumes.size()) + ")";
  return text;
}

std::string Text(const ordered_json& row, const char* key) {
  const auto found = row.find(key);
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The shared null lets calls be chained without checks: looking up a key in null finds nothing,
// and a loop over null runs no rounds. The reference points into `row`, so `row` must not be a
// temporary that ends before it.
const ordered_json& Field(const ordered_json& row, const char* key) {
  static const ordered_json none;
  const auto found = row.find(key);
  return found != row.end() ? *found : none;
}

}  // namespace

ordered_json SummariseBatch(const std::string& folder, const BatchPlan& plan, const std::string& missingReason) {
  ordered_json summary = {{"format", kJsonFormat}};
  summary["manifest"] = plan.manifest;
  summary["folder"] = folder;
  summary["models"] = ordered_json::array();
  std::size_t done = 0, failed = 0, timedOut = 0, notRun = 0;
  double seconds = 0.0;
  long long peak = 0;
  for (const BatchEntry& entry : plan.models) {
    const ordered_json row = RowOf(folder, entry, missingReason);
    // The outcome is read back from the row's text. Each row raises exactly one of the four
    // counters, so they add up to the number of models; a text that matches none of the other
    // three counts as failed.
    const std::string outcome = Text(row, "outcome");
    (outcome == OutcomeText(ModelOutcome::kDone)       ? done
     : outcome == OutcomeText(ModelOutcome::kTimedOut) ? timedOut
     : outcome == kNotRun                              ? notRun
                                                       : failed)++;
    // A row that was not run has neither figure and adds nothing, while a failed or timed out
    // model's time counts. The peak is the largest of the models' peaks, not their sum.
    if (Field(row, "seconds").is_number()) seconds += Field(row, "seconds").get<double>();
    if (Field(row, "peakMemory").is_number()) peak = std::max(peak, Field(row, "peakMemory").get<long long>());
    summary["models"].push_back(row);
  }
  // UnfinishedModels and the table's last line look these keys up by name.
  summary["totals"] = {{"models", plan.models.size()},
                       {"done", done},
                       {"failed", failed},
                       {"timedOut", timedOut},
                       {"notRun", notRun},
                       {"seconds", seconds},
                       {"peakMemory", peak}};
  return summary;
}

bool WriteSummary(const std::string& folder, const ordered_json& summary, std::string& error) {
  return WriteJsonFile(folder + "/summary.json", summary, error);
}

void PrintSummaryTable(std::ostream& out, const ordered_json& summary) {
  // The header, the alignments in `left` and the cells pushed for each row go by position: a new
  // column has to be added at the same place in all three.
  const std::vector<std::string> header = {"model", "command", "records",  "volumes",
                                           "faces", "seconds", "peak MiB", "outcome"};
  // Text columns are aligned left, numbers right; the outcome comes last, as long as its reason.
  const std::vector<bool> left = {true, true, false, true, false, false, false, true};
  std::vector<std::vector<std::string>> rows = {header};
  for (const ordered_json& row : Field(summary, "models")) {
    const ordered_json& peak = Field(row, "peakMemory");
    std::string outcome = Text(row, "outcome");
    if (!Text(row, "reason").empty()) outcome += ": " + Text(row, "reason");
    rows.push_back({Text(row, "name"), Text(row, "command"), Count(Field(row, "records")),
                    Volumes(Field(row, "volumes")), Count(Field(row, "faces")), Number(Field(row, "seconds"), "%.3f"),
                    Mebibytes(peak), outcome});
  }
  // The last column's width stays 0, since a long reason there needs no padding. Widths count
  // bytes, not characters.
  std::vector<std::size_t> widths(header.size(), 0);
  for (const auto& row : rows)
    for (std::size_t c = 0; c + 1 < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  for (const auto& row : rows) {
    std::string line = " ";
    for (std::size_t c = 0; c < row.size(); ++c) {
      // In a column 7 wide, "1.250" gets two blanks, put before it as it is a number. The last
      // cell gets none, which also keeps the subtraction from going below zero.
      const std::string pad(c + 1 < row.size() ? widths[c] - row[c].size() : 0, ' ');
      line += " " + (left[c] ? row[c] + pad : pad + row[c]);
    }
    // Cuts the blanks that an empty last cell would leave at the line's end.
    out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
  }
  const ordered_json& totals = Field(summary, "totals");
  out << "\n  " << Count(Field(totals, "models")) << " models: " << Count(Field(totals, "done")) << " done, "
      << Count(Field(totals, "failed")) << " failed, " << Count(Field(totals, "timedOut")) << " timed out, "
      << Count(Field(totals, "notRun")) << " not run; " << Number(Field(totals, "seconds"), "%.1f")
      << " s of model time, peak memory " << Mebibytes(Field(totals, "peakMemory")) << " MiB\n";
}

// Reads the totals, not the rows; a count that is absent adds nothing.
std::size_t UnfinishedModels(const ordered_json& summary) {
  const ordered_json& totals = Field(summary, "totals");
  std::size_t count = 0;
  for (const char* key : {"failed", "timedOut", "notRun"})
    if (Field(totals, key).is_number_integer()) count += Field(totals, key).get<std::size_t>();
  return count;
}

}  // namespace vekgeom
