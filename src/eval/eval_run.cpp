/*
 * Runs one evaluation: it parses the options, checks the export paths and evaluates. It writes the
 * exports only when every identifier is in the data, then prints the report. Last, stopOnUnknown
 * stops the run for either cluster file whose identifiers the data lacks, so a failing run still
 * shows its report.
 */
#include "eval/eval_run.h"

#include <string>

#include "common/console.h"
#include "common/fail.h"
#include "eval/evaluation.h"
#include "eval/export_files.h"
#include "eval/json_report.h"
#include "eval/text_report.h"

namespace {
constexpr const char* kNotInDataOne = " identifier is not in the data of ";
constexpr const char* kNotInDataMany = " identifiers are not in the data of ";

// Stops, after the report, when `stats` (of `file`) met identifiers the data does not hold.
void stopOnUnknown(const ClusterStats& stats, const std::string& file,
                   const std::string& dataFile) {
  // With stats from measureClusters this is zero without data, because countMembers counts unknown
  // identifiers only when data is loaded.
  if (stats.unknownNodes == 0) return;
  std::string list;
  for (const std::string& id : stats.unknownExamples) list += (list.empty() ? "" : ", ") + id;
  // Seven unknown identifiers with five examples give "a, b, c, d, e, ..." and "7 identifiers are
  // not in the data of" followed by the data file.
  if (static_cast<std::size_t>(stats.unknownNodes) > stats.unknownExamples.size()) list += ", ...";
  const int n = stats.unknownNodes;
  failInput(file, std::to_string(n) + (n == 1 ? kNotInDataOne : kNotInDataMany) + dataFile + " (" +
                      list + ")");
}
}  // namespace

int runEval(int argc, char** argv) {
  EvalOptions options;
  parseEvalOptions(argc, argv, options);
  checkExportPaths(options);
  Evaluation result;
  evaluate(options, result);
  const bool unknown =
      result.stats.unknownNodes > 0 || (result.hasCompare && result.otherStats.unknownNodes > 0);
  // Exports are of clusters the data fully explains: with unknown identifiers none is written.
  if (!unknown) writeExports(result);
  writeOut(options.json ? formatJsonReport(result) : formatTextReport(result));
  // Runs after the report is written, so the message follows the full output.
  stopOnUnknown(result.stats, options.clusterFile, options.dataFile);
  if (result.hasCompare) stopOnUnknown(result.otherStats, options.compareFile, options.dataFile);
  return 0;
}
