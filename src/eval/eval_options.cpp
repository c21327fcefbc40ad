#include "eval/eval_options.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/console.h"
#include "common/fail.h"
#include "common/text_file.h"
#include "common/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: tandrel-eval CLUSTERS [--data DATA_IN] [--truth PATH] [--min-annotated N] [--json]\n"
    "                    [--svg FILE] [--compare OTHER] [--table FILE] [--groups FILE]\n"
    "                    [--orthoxml FILE] [--graphml FILE] [--graph-svg FILE]\n"
    "                    [--graph-clusters N]\n"
    "\n"
    "Reports what a cluster file (one cluster per line) holds and, with known groups, how many\n"
    "of its clusters are right.\n"
    "\n"
    "  --data DATA_IN       the run's data-description file: gives the species of every node,\n"
    "                       so species counts and coverage are reported\n"
    "  --truth PATH         known groups: a folder of X.fo files or one file, 'node group'\n"
    "                       per line; scores SPE, CN, MNE and pair precision and recall\n"
    "  --min-annotated N    a cluster is scored when it holds at least N annotated nodes\n"
    "                       (default 2, at least 1)\n"
    "  --json               print one JSON object instead of the tables\n"
    "  --svg FILE           write the histogram of cluster sizes as an SVG figure\n"
    "  --compare OTHER      compare with another cluster file: pair precision, recall, F1\n"
    "                       and the adjusted Rand index over the proteins both cluster\n"
    "\n"
    "Exports (each needs --data):\n"
    "  --table FILE         one line per clustered protein: cluster, species, protein\n"
    "  --groups FILE        one line per cluster, one column of proteins per species\n"
    "  --orthoxml FILE      the clusters as OrthoXML ortholog groups\n"
    "  --graphml FILE       the alignment graph (a node per cluster) as GraphML\n"
    "  --graph-svg FILE     draw the best-supported part of the alignment graph as SVG\n"
    "  --graph-clusters N   clusters drawn by --graph-svg (default 30, at most 1000)\n"
    "  -h, --help           print this text and stop\n"
    "  --version            print the version and stop\n";

// The layout keeps a distance for every two clusters drawn (8 bytes each): a thousand cost
// 8 MB, twenty thousand would cost 3 GB, and no picture of them could be read.
constexpr int kMostGraphClusters = 1000;

[[noreturn]] void refuse(const std::string& message) {
  failRun(message.empty() ? std::string(kUsage) : "Error: " + message + "\n\n" + kUsage);
}

// The options that take a value; --json, --help and --version take none.
constexpr const char* kValueOptions[] = {"data",    "truth",     "min-annotated", "svg",
                                         "compare", "table",     "groups",        "orthoxml",
                                         "graphml", "graph-svg", "graph-clusters"};

bool takesValue(const std::string& name) {
  for (const char* option : kValueOptions)
    if (name == option) return true;
  return false;
}

// Stores the value of option `name` (one of kValueOptions), refusing a number out of range.
void setOption(const std::string& name, const std::string& value, EvalOptions& options) {
  if (name == "data") options.dataFile = value;
  if (name == "truth") options.truthPath = value;
  if (name == "svg") options.svgFile = value;
  if (name == "compare") options.compareFile = value;
  if (name == "table") options.tableFile = value;
  if (name == "groups") options.groupsFile = value;
  if (name == "orthoxml") options.orthoxmlFile = value;
  if (name == "graphml") options.graphmlFile = value;
  if (name == "graph-svg") options.graphSvgFile = value;
  if (name == "graph-clusters" &&
      (!parseInteger(trimBlanks(value), options.graphClusters) || options.graphClusters < 1 ||
       options.graphClusters > kMostGraphClusters))
    refuse("--graph-clusters '" + value + "' is not a whole number from 1 to " +
           std::to_string(kMostGraphClusters));
  if (name == "min-annotated" &&
      (!parseInteger(trimBlanks(value), options.minAnnotated) || options.minAnnotated < 1))
    refuse("--min-annotated '" + value + "' is not a whole number of 1 or more");
}

// Reads argument i, an option of two dashes, and the value it takes (after "=" or as the
// next argument, advancing i).
void readOption(int argc, char** argv, int& i, EvalOptions& options) {
  const std::string arg = argv[i];
  const std::size_t eq = arg.find('=');
  const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  if (name == "help" || name == "version") refuse("option '--" + name + "' takes no value");
  if (!takesValue(name)) {
    if (name != "json") refuse("unknown option '" + arg + "'");
    if (eq != std::string::npos) refuse("option '--" + name + "' takes no value");
    options.json = true;
    return;
  }
  std::string value;
  if (eq != std::string::npos) {
    value = arg.substr(eq + 1);
  } else {
    if (i + 1 >= argc) refuse("option '--" + name + "' needs a value");
    value = argv[++i];
  }
  if (value.empty()) refuse("option '--" + name + "' needs a value");
  setOption(name, value, options);
}

// The exports name each protein's species, which only the data gives.
void checkExportsHaveData(const EvalOptions& options) {
  const std::pair<const char*, const std::string*> needData[] = {
      {"--table", &options.tableFile},
      {"--groups", &options.groupsFile},
      {"--orthoxml", &options.orthoxmlFile},
      {"--graphml", &options.graphmlFile},
      {"--graph-svg", &options.graphSvgFile}};
  if (options.dataFile.empty())
    for (const auto& option : needData)
      if (!option.second->empty())
        refuse(std::string(option.first) + " needs --data: the species and interactions of " +
               "the proteins come from the data");
}

}  // namespace

void parseEvalOptions(int argc, char** argv, EvalOptions& options) {
  options = EvalOptions{};
  bool haveClusters = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      writeOut(kUsage);
      std::exit(0);
    }
    if (arg == "--version") {
      writeOut(versionLine("tandrel-eval"));
      std::exit(0);
    }
    if (arg.size() >= 3 && arg.compare(0, 2, "--") == 0) {
      readOption(argc, argv, i, options);
      continue;
    }
    if (haveClusters) refuse("a second cluster file '" + arg + "': give one cluster file");
    options.clusterFile = arg;
    haveClusters = true;
  }
  if (!haveClusters) refuse("no cluster file given");
  checkExportsHaveData(options);
}
