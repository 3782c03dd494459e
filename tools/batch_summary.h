// The summary of a batch: a row for each model of its plan, from the model's result in the batch's
// folder (tools/batch_result.h) or, where there is none, "not run" with the reason given. It is the
// same document whether the models ran here or on a cluster: kept as DIR/summary.json, printed
// with --json, or as a table.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/batch_plan.h"

namespace vekgeom {

// The summary of the batch in `folder`; a model without a result gets `missingReason`.
nlohmann::ordered_json SummariseBatch(const std::string& folder, const BatchPlan& plan,
                                      const std::string& missingReason);

// Writes it as DIR/summary.json, whole or not at all.
bool WriteSummary(const std::string& folder, const nlohmann::ordered_json& summary, std::string& error);

// The table: model, command, records, volumes, faces, seconds, peak memory, outcome with the reason;
// then the totals.
void PrintSummaryTable(std::ostream& out, const nlohmann::ordered_json& summary);

// How many models of the summary did not finish (failed, timed out or not run).
std::size_t UnfinishedModels(const nlohmann::ordered_json& summary);

}  // namespace vekgeom
