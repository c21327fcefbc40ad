#include "eval/eval_run.h"

#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/fail.h"
#include "common/text_sink.h"
#include "eval/evaluation.h"
#include "eval/json_report.h"
#include "eval/size_figure.h"
#include "eval/text_report.h"

namespace {
constexpr const char* kNotInDataOne = " identifier is not in the data of ";
constexpr const char* kNotInDataMany = " identifiers are not in the data of ";
constexpr const char* kCannotWriteFigure = "cannot write the figure";

// Stops, after the report, when `stats` (of `file`) met identifiers the data does not hold.
void stopOnUnknown(const ClusterStats& stats, const std::string& file,
                   const std::string& dataFile) {
  if (stats.unknownNodes == 0) return;
  std::string list;
  for (const std::string& id : stats.unknownExamples) list += (list.empty() ? "" : ", ") + id;
  if (static_cast<std::size_t>(stats.unknownNodes) > stats.unknownExamples.size()) list += ", ...";
  const int n = stats.unknownNodes;
  failInput(file, std::to_string(n) + (n == 1 ? kNotInDataOne : kNotInDataMany) + dataFile + " (" +
                      list + ")");
}
}  // namespace

int runEval(int argc, char** argv) {
  EvalOptions options;
  parseEvalOptions(argc, argv, options);
  Evaluation result;
  evaluate(options, result);
  if (!options.svgFile.empty()) {
    beginOutput(options.svgFile);
    TextSink out(options.svgFile);
    out.text() = drawSizeFigure(result);
    if (!out.close()) {
      std::remove(options.svgFile.c_str());
      failInput(options.svgFile, kCannotWriteFigure);
    }
    endOutput(options.svgFile);
  }
  writeOut(options.json ? formatJsonReport(result) : formatTextReport(result));
  stopOnUnknown(result.stats, options.clusterFile, options.dataFile);
  if (result.hasCompare) stopOnUnknown(result.otherStats, options.compareFile, options.dataFile);
  return 0;
}
