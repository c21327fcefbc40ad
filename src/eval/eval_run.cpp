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
  if (result.stats.unknownNodes > 0) {
    std::string list;
    for (const std::string& id : result.stats.unknownExamples)
      list += (list.empty() ? "" : ", ") + id;
    if (static_cast<std::size_t>(result.stats.unknownNodes) > result.stats.unknownExamples.size())
      list += ", ...";
    const int n = result.stats.unknownNodes;
    failInput(options.clusterFile, std::to_string(n) + (n == 1 ? kNotInDataOne : kNotInDataMany) +
                                       options.dataFile + " (" + list + ")");
  }
  return 0;
}
