/*
 * Turns the tandrel-eval command line into EvalOptions. parseEvalOptions starts from defaults and
 * takes the one argument without dashes as the cluster file. It hands every "--" argument to
 * readOption, which splits the name from the value and passes both to setOption. setOption stores
 * paths as given and sends numbers through setCount and setShare, with setGoOption handling the
 * rest. Each refusal goes through refuse, which adds the usage text. Rules that join two options
 * are checked once all arguments are read, in checkExportsHaveData, so the order of options on the
 * line does not matter.
 */
#include "eval/eval_options.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/console.h"
#include "common/fail.h"
#include "common/text_file.h"
#include "common/version.h"
#include "eval/go_annotations.h"

namespace {

// Written by --help and after every refusal. An option with a value that is absent from
// kValueOptions is refused as unknown, whatever this text says.
constexpr const char* kUsage =
    "Usage: tandrel-eval CLUSTERS [--data DATA_IN] [--truth PATH] [--min-annotated N] [--json]\n"
    "                    [--svg FILE] [--compare OTHER] [--table FILE] [--groups FILE]\n"
    "                    [--orthoxml FILE] [--graphml FILE] [--graph-svg FILE]\n"
    "                    [--graph-clusters N] [--xml-version V] [--go-annotations FILE]...\n"
    "                    [--go-ontology FILE] [--go-evidence CODES] [--go-id-column C]\n"
    "                    [--go-max-share X] [--go-shuffles N] [--go-seed N] [--go-species N]\n"
    "                    [--go-threads N] [--pair-scores FILE] [--keep-linked X]\n"
    "                    [--keep-conserved N] [--names FILE] [--proteome FILE]...\n"
    "                    [--ncbi-taxon SPECIES=ID]...\n"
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
    "  --xml-version V      the OrthoXML version --orthoxml writes: 0.4 (default) or 0.3\n"
    "  --keep-linked X      the exports write the clusters whose pairs of proteins of\n"
    "                       different species a similarity file links, a share X or more\n"
    "  --keep-conserved N   ... and that have N or more conserved edges\n"
    "\n"
    "Gene Ontology (both files needed):\n"
    "  --go-annotations F   GO annotations (GAF 2.1 or 2.2, gzip read directly); repeatable\n"
    "  --go-ontology FILE   the ontology (OBO, such as go-basic.obo; gzip read directly)\n"
    "  --go-evidence CODES  evidence codes that count: all, experimental or a comma list\n"
    "                       (default: every code but IEA and IPI)\n"
    "  --go-id-column C     the GAF column that names the proteins: id (column 2, default),\n"
    "                       symbol (column 3) or synonym (column 11)\n"
    "  --go-max-share X     terms carried by more than this share of the annotated proteins\n"
    "                       are too general to count (default 0.05)\n"
    "  --go-shuffles N      shuffled clusterings of the null model (default 100, 0 for none)\n"
    "  --go-seed N          seed of the shuffles (default 1)\n"
    "  --go-species N       scored clusters hold annotated proteins of N or more species\n"
    "                       (default 2)\n"
    "  --go-threads N       threads for the shuffles (default 4)\n"
    "\n"
    "Evidence and names:\n"
    "  --pair-scores FILE   the run's match-score file: mean and least score per cluster\n"
    "  --names FILE         readable names, 'identifier name' per line\n"
    "  --proteome FILE      a FASTA proteome: names from GN=, taxa from OX=; repeatable\n"
    "  --ncbi-taxon S=ID    the NCBI taxon id of species S, for OrthoXML; repeatable\n"
    "  -h, --help           print this text and stop\n"
    "  --version            print the version and stop\n";

// The layout keeps a distance for every two clusters drawn (8 bytes each): a thousand cost
// 8 MB, twenty thousand would cost 3 GB, and no picture of them could be read.
constexpr int kMostGraphClusters = 1000;

// An empty message writes the usage alone; any other is prefixed with "Error:". failRun never
// returns, so callers need no code after a refusal.
[[noreturn]] void refuse(const std::string& message) {
  failRun(message.empty() ? std::string(kUsage) : "Error: " + message + "\n\n" + kUsage);
}

// The options that take a value; --json, --help and --version take none.
constexpr const char* kValueOptions[] = {
    "data",           "truth",       "min-annotated",  "svg",
    "compare",        "table",       "groups",         "orthoxml",
    "graphml",        "graph-svg",   "graph-clusters", "xml-version",
    "go-annotations", "go-ontology", "go-evidence",    "go-id-column",
    "go-max-share",   "go-shuffles", "go-seed",        "go-species",
    "go-threads",     "pair-scores", "keep-linked",    "keep-conserved",
    "names",          "proteome",    "ncbi-taxon"};

// Upper bounds of --go-shuffles and --go-threads.
constexpr int kMostShuffles = 100000;
constexpr int kMostThreads = 1024;

// Parses a whole number from `least` to `most` into `value`, or refuses naming the option.
void setCount(const std::string& name, const std::string& value, int least, int most, int& target) {
  // trimBlanks lets " 12 " pass. --go-threads 0 is refused as "not a whole number from 1 to 1024".
  if (!parseInteger(trimBlanks(value), target) || target < least || target > most)
    refuse("--" + name + " '" + value + "' is not a whole number from " + std::to_string(least) +
           " to " + std::to_string(most));
}

// Parses a real number from `least` to `most` (a bound excluded when `open` says so).
void setShare(const std::string& name, const std::string& value, double least, double most,
              bool openBelow, double& target) {
  // With openBelow set, --go-max-share 0 is refused and 1 is taken; --keep-linked passes false, so
  // it takes both 0 and 1.
  if (!parseReal(trimBlanks(value), target) || target > most || target < least ||
      (openBelow && target == least))
    refuse("--" + name + " '" + value + "' is not a number " + (openBelow ? "above " : "from ") +
           formatReal(least) + (openBelow ? " and up to " : " to ") + formatReal(most));
}

// SPECIES=ID with a positive whole ID.
bool isTaxonAssignment(const std::string& value) {
  // eq 0 means no species, npos means no "=", and eq + 1 equal to the size means an empty ID:
  // "sp=42" passes, while "=42", "sp" and "sp=" fail.
  const std::size_t eq = value.find('=');
  if (eq == 0 || eq == std::string::npos || eq + 1 == value.size()) return false;
  // Only digits may follow the "=", so a sign, a blank or a fraction fails.
  for (std::size_t i = eq + 1; i < value.size(); ++i)
    if (value[i] < '0' || value[i] > '9') return false;
  return true;
}

// The options of the Gene Ontology measures, of the evidence and of the names.
void setGoOption(const std::string& name, const std::string& value, EvalOptions& options) {
  // Each test names its own option. A name none of them matches leaves options unchanged, so
  // setOption can call this for every option.
  if (name == "go-annotations") options.goAnnotationFiles.push_back(value);
  if (name == "go-ontology") options.goOntologyFile = value;
  if (name == "go-evidence") {
    GoEvidence evidence;
    // The parsed value is dropped and only the text is kept. A bad code list therefore stops the
    // run while the arguments are still being read.
    if (!parseGoEvidence(value, evidence))
      refuse("--go-evidence '" + value +
             "' is not 'all', 'experimental' or a comma list of evidence codes");
    options.goEvidence = value;
  }
  if (name == "go-id-column") {
    GoIdColumn column;
    if (!parseGoIdColumn(value, column))
      refuse("--go-id-column '" + value + "' is not 'id', 'symbol' or 'synonym'");
    options.goIdColumn = value;
  }
  if (name == "go-max-share") setShare(name, value, 0.0, 1.0, true, options.goMaxShare);
  if (name == "go-shuffles") setCount(name, value, 0, kMostShuffles, options.goShuffles);
  if (name == "go-seed") {
    int seed = 0;
    // Read as an int up to its largest value and then widened, so a seed is never negative.
    setCount(name, value, 0, 2147483647, seed);
    options.goSeed = static_cast<std::uint64_t>(seed);
  }
  if (name == "go-species") setCount(name, value, 1, 1000000, options.goSpecies);
  if (name == "go-threads") setCount(name, value, 1, kMostThreads, options.goThreads);
  if (name == "pair-scores") options.pairScoresFile = value;
  if (name == "keep-linked") setShare(name, value, 0.0, 1.0, false, options.keepLinked);
  // No upper bound beyond the largest int.
  if (name == "keep-conserved") setCount(name, value, 0, 2147483647, options.keepConserved);
  if (name == "names") options.namesFile = value;
  if (name == "proteome") options.proteomeFiles.push_back(value);
  if (name == "ncbi-taxon") {
    if (!isTaxonAssignment(value))
      refuse("--ncbi-taxon '" + value + "' is not SPECIES=ID with a whole number as ID");
    options.ncbiTaxa.push_back(value);
  }
}

// A linear scan over kValueOptions; a name that is not listed reaches the unknown-option check in
// readOption.
bool takesValue(const std::string& name) {
  for (const char* option : kValueOptions)
    if (name == option) return true;
  return false;
}

// Stores the value of option `name` (one of kValueOptions), refusing a number out of range.
void setOption(const std::string& name, const std::string& value, EvalOptions& options) {
  // At most one branch stores a value; names handled further down fall through these tests.
  if (name == "data") options.dataFile = value;
  if (name == "truth") options.truthPath = value;
  if (name == "svg") options.svgFile = value;
  if (name == "compare") options.compareFile = value;
  if (name == "table") options.tableFile = value;
  if (name == "groups") options.groupsFile = value;
  if (name == "orthoxml") options.orthoxmlFile = value;
  if (name == "graphml") options.graphmlFile = value;
  if (name == "graph-svg") options.graphSvgFile = value;
  if (name == "xml-version") {
    if (value != "0.4" && value != "0.3") refuse("--xml-version '" + value + "' is not 0.4 or 0.3");
    options.xmlVersion = value;
  }
  setGoOption(name, value, options);
  // Bounded by kMostGraphClusters because of the layout's memory per pair of clusters.
  if (name == "graph-clusters" &&
      (!parseInteger(trimBlanks(value), options.graphClusters) || options.graphClusters < 1 ||
       options.graphClusters > kMostGraphClusters))
    refuse("--graph-clusters '" + value + "' is not a whole number from 1 to " +
           std::to_string(kMostGraphClusters));
  // Only a lower bound applies; any whole number of 1 or more is taken.
  if (name == "min-annotated" &&
      (!parseInteger(trimBlanks(value), options.minAnnotated) || options.minAnnotated < 1))
    refuse("--min-annotated '" + value + "' is not a whole number of 1 or more");
}

// Reads argument i, an option of two dashes, and the value it takes (after "=" or as the
// next argument, advancing i).
void readOption(int argc, char** argv, int& i, EvalOptions& options) {
  // Called only for arguments of three or more characters that start with "--". "--svg=out.svg"
  // gives name "svg" and value "out.svg", and "--svg out.svg" takes the next argument.
  const std::string arg = argv[i];
  const std::size_t eq = arg.find('=');
  const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  // The exact forms of these options are handled in parseEvalOptions; forms such as "--help=x"
  // reach here.
  if (name == "help" || name == "version") refuse("option '--" + name + "' takes no value");
  if (!takesValue(name)) {
    // json is the only option without a value that gets this far.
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
    // The next argument becomes the value whatever it holds, and i moves past it so the loop does
    // not read it again.
    value = argv[++i];
  }
  // Both "--svg=" and an empty next argument are refused.
  if (value.empty()) refuse("option '--" + name + "' needs a value");
  setOption(name, value, options);
}

// The exports name each protein's species, which only the data gives.
void checkExportsHaveData(const EvalOptions& options) {
  // Pairs each flag with its field, so the message names the first export given.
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
  // keepLinked starts at -1 to mean no bound, so any given value counts, 0 included. keepConserved
  // starts at 0, so only a positive value counts.
  if (options.dataFile.empty() && (options.keepLinked >= 0.0 || options.keepConserved > 0))
    refuse(std::string(options.keepLinked >= 0.0 ? "--keep-linked" : "--keep-conserved") +
           " needs --data: the similarity files and the interactions come from the data");
  // The two GO files must be given together or not at all.
  if (options.goAnnotationFiles.empty() != options.goOntologyFile.empty())
    refuse(options.goOntologyFile.empty()
               ? "--go-annotations needs --go-ontology: terms are counted with their ancestors"
               : "--go-ontology needs --go-annotations: the annotations to measure by");
}

}  // namespace

void parseEvalOptions(int argc, char** argv, EvalOptions& options) {
  // Reset to defaults. Each stored option overwrites its field, so a repeated option keeps its
  // last value and the repeatable lists grow.
  options = EvalOptions{};
  bool haveClusters = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Arguments are read in order, so a bad option before --help is refused before the help is
    // written.
    if (arg == "-h" || arg == "--help") {
      writeOut(kUsage);
      std::exit(0);
    }
    if (arg == "--version") {
      writeOut(versionLine("tandrel-eval"));
      std::exit(0);
    }
    // "-", "--" and any argument with a single dash are shorter or lack the prefix, so they are
    // taken as the cluster file.
    if (arg.size() >= 3 && arg.compare(0, 2, "--") == 0) {
      readOption(argc, argv, i, options);
      continue;
    }
    if (haveClusters) refuse("a second cluster file '" + arg + "': give one cluster file");
    options.clusterFile = arg;
    haveClusters = true;
  }
  // Cross-option checks run only once every argument has been read.
  if (!haveClusters) refuse("no cluster file given");
  checkExportsHaveData(options);
}
