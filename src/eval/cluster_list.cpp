#include "eval/cluster_list.h"

#include <algorithm>
#include <cstring>

#include "common/fail.h"
#include "common/text_file.h"

namespace {
constexpr const char* kCannotRead = "cannot read the cluster file";
}  // namespace

int readClusterList(const std::string& file, EvalNodes& nodes, ClusterList& list) {
  std::string text;
  if (!readWholeFile(file, text)) failInput(file, kCannotRead);
  list = ClusterList{};
  int lineNo = 0;
  std::size_t pos = 0;
  VecInt cluster;
  VecInt seenOnLine;  // per node: the last line that held it, so a repeat costs one look-up
  while (pos < text.size()) {
    const char* nl =
        static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
    const std::size_t end = nl ? static_cast<std::size_t>(nl - text.data()) : text.size();
    ++lineNo;
    TokenScanner tokens{std::string_view(text).substr(pos, end - pos)};
    pos = end + 1;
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
  return static_cast<int>(list.clusters.size());
}
