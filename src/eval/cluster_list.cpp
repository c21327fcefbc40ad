/*
 * Reads a cluster file line by line into node numbers, refusing any line that holds a control
 * byte, and answers membership questions on the result. readClusterList registers each identifier
 * through nodeNumber and drops repeats within one line. It keeps each cluster with its line
 * number. clustersOfNodes inverts the list into per-node cluster lists, which firstSharedCluster
 * merges as two sorted lists.
 */
#include "eval/cluster_list.h"

#include <algorithm>
#include <cstdio>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"

namespace {
constexpr const char* kCannotRead = "cannot read the cluster file";
constexpr const char* kNotAClusterFile =
    ": this is no cluster file (one cluster per line, identifiers separated by white space)";

// The first byte of `line` that no text holds: a control character other than the white space
// that separates identifiers; -1 when there is none.
int firstControlByte(std::string_view line) {
  for (const char ch : line) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Separators such as a tab pass. A NUL byte returns 0, which still counts as found because the
    // caller tests for 0 or more.
    if ((c < 0x20 || c == 0x7f) && !isSeparator(ch)) return c;
  }
  return -1;
}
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
    const int control = firstControlByte(line);
    if (control >= 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02x", control);
      failInput(file, "line " + std::to_string(lineNo) + ": control character " + byte +
                          kNotAClusterFile);
    }
    TokenScanner tokens{line};
    cluster.clear();
    std::string_view id;
    while (tokens.next(id)) {
      const std::size_t n = static_cast<std::size_t>(nodeNumber(nodes, id));
      if (n >= seenOnLine.size()) seenOnLine.resize(std::max(n + 1, 2 * seenOnLine.size()), 0);
      // The slot holds the last line that held the node, so only a repeat on this line matches: "a
      // b a" on one line keeps a and b and counts one repeat.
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
    // Blank lines give no cluster, so clusters and lines stay the same length.
    if (cluster.empty()) continue;
    list.clusters.push_back(cluster);
    list.lines.push_back(lineNo);
  }
  if (in.failed()) failInput(file, kCannotRead);
  return static_cast<int>(list.clusters.size());
}

VecVecInt clustersOfNodes(const ClusterList& list, std::size_t nodeCount) {
  VecVecInt clustersOf(nodeCount);
  // c rises in the outer loop, so each node's list comes out increasing, as firstSharedCluster
  // needs. Every node number must be below nodeCount.
  for (std::size_t c = 0; c < list.clusters.size(); ++c)
    for (int n : list.clusters[c])
      clustersOf[static_cast<std::size_t>(n)].push_back(static_cast<int>(c));
  return clustersOf;
}

int firstSharedCluster(const VecInt& a, const VecInt& b) {
  auto i = a.begin(), j = b.begin();
  while (i != a.end() && j != b.end()) {
    // Advance whichever side is smaller: {1,4,7} and {2,4} step 1 then 2 and meet at 4.
    if (*i == *j) return *i;
    if (*i < *j)
      ++i;
    else
      ++j;
  }
  return -1;
}
