#include "eval/cluster_list.h"

#include <algorithm>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"

namespace {
constexpr const char* kCannotRead = "cannot read the cluster file";
}  // namespace

int readClusterList(const std::string& file, EvalNodes& nodes, ClusterList& list) {
  LineReader in(file);
  if (!in.isOpen()) failInput(file, kCannotRead);
  list = ClusterList{};
  VecInt cluster;
  VecInt seenOnLine;  // per node: the last line that held it, so a repeat costs one look-up
  std::string_view line;
  while (in.next(line)) {
    const int lineNo = static_cast<int>(in.lineNumber());
    TokenScanner tokens{line};
    cluster.clear();
    std::string_view id;
    while (tokens.next(id)) {
      const std::size_t n = static_cast<std::size_t>(nodeNumber(nodes, id));
      if (n >= seenOnLine.size()) seenOnLine.resize(std::max(n + 1, 2 * seenOnLine.size()), 0);
      if (seenOnLine[n] == lineNo) {
        if (list.repeatInLineExamples.size() < kExampleCount)
          list.repeatInLineExamples.push_back(std::string(id) + " (line " + std::to_string(lineNo) +
                                              ")");
        ++list.repeatsInLine;
        continue;
      }
      seenOnLine[n] = lineNo;
      cluster.push_back(static_cast<int>(n));
    }
    if (cluster.empty()) continue;
    list.clusters.push_back(cluster);
    list.lines.push_back(lineNo);
  }
  if (in.failed()) failInput(file, kCannotRead);
  return static_cast<int>(list.clusters.size());
}
