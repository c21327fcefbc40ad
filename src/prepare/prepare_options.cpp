#include "prepare/prepare_options.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#include "common/fail.h"
#include "common/text_file.h"
#include "common/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: tandrel-prepare OUTDIR --network SPECIES FILE [--network SPECIES FILE ...]\n"
    "                       --similarity FILE [--similarity FILE ...] [options]\n"
    "\n"
    "Writes a data folder for tandrel: OUTDIR/data.in and OUTDIR/nets/ with one X.tab per\n"
    "species and one X-Y.evals per species pair with hits (X <= Y, X-X included).\n"
    "\n"
    "  --network SPECIES FILE  the interactions of one species: an edge list (two identifiers\n"
    "                          per line, an optional confidence in [0, 1] as third column, an\n"
    "                          optional header line, '#' lines ignored) or a links file (header\n"
    "                          'protein1 protein2 ... combined_score', scores 0 to 1000)\n"
    "  --network-format F      auto (default: a links file when the first line is a links\n"
    "                          header, else an edge list), edges or links\n"
    "  --min-score N           links files: keep the links scoring at least N (0 to 1000;\n"
    "                          400 is medium, 700 high confidence)\n"
    "  --similarity FILE       tabular search output, 12 columns (query, subject, identity,\n"
    "                          length, mismatches, gap opens, query start, query end, subject\n"
    "                          start, subject end, E-value, bit score); '#' lines ignored\n"
    "  --score S               bitscore (default) or evalue: -log10 E, E = 0 written as 324;\n"
    "                          hits with E of 1 or more are dropped\n"
    "  --species-prefix        write every identifier as SPECIES|id (allows an identifier in\n"
    "                          several networks)\n"
    "  --force                 in a non-empty OUTDIR, replace nets/ and data.in\n"
    "  -h, --help              print this text and stop\n"
    "  --version               print the version and stop\n"
    "\n"
    "Network and search files may be gzip-compressed (recognised by their content) and may be\n"
    "pipes, such as <(zcat FILE.gz).\n";

constexpr const char* kNoOutDir = "no output folder given";
constexpr const char* kNoNetwork = "no --network given";
constexpr const char* kNoSimilarity = "no --similarity given";

[[noreturn]] void refuse(const std::string& message) {
  failRun("Error: " + message + "\n\n" + kUsage);
}

// -h, --help and --version: the text on standard output, then the end of the run.
[[noreturn]] void printAndEnd(const std::string& text) {
  std::cout << text;
  std::exit(0);
}

// The command line as the parser walks it: the option at hand (its name cut at '='; "--name=value"
// stands for "--name value") and the arguments after it.
struct OptionCursor {
  int argc;
  char** argv;
  int i;  // the option's position
  std::string name;
  std::string inlineValue;
  bool hasInline = false;

  OptionCursor(int argc_, char** argv_, int i_, std::string arg)
      : argc(argc_), argv(argv_), i(i_), name(std::move(arg)) {
    const std::size_t eq = name.find('=');
    if (eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
      hasInline = true;
    }
  }

  // The option's value: the one after '=', else the next argument.
  std::string value() {
    if (hasInline) {
      hasInline = false;
      return inlineValue;
    }
    if (i + 1 >= argc) refuse(name + " needs a value");
    return argv[++i];
  }

  void noInline() const {
    if (hasInline) refuse(name + " takes no value");
  }
};

// --network SPECIES FILE: a species name that can name files, each species once.
void addNetwork(OptionCursor& at, PrepareOptions& o) {
  if (at.hasInline) refuse("--network takes two values: --network SPECIES FILE");
  if (at.i + 2 >= at.argc) refuse("--network needs a species name and a file");
  NetworkSource src{at.argv[at.i + 1], at.argv[at.i + 2]};
  at.i += 2;
  const std::string problem = speciesNameProblem(src.species);
  if (!problem.empty())
    refuse("species name '" + src.species + "' " + problem + "; species names become file names");
  for (const NetworkSource& earlier : o.networks)
    if (earlier.species == src.species)
      refuse("species " + src.species + " is given twice (" + earlier.file + " and " + src.file +
             "); give one network file per species");
  o.networks.push_back(src);
}

NetworkFormat networkFormat(const std::string& v) {
  if (v == "auto") return NetworkFormat::Auto;
  if (v == "edges") return NetworkFormat::EdgeList;
  if (v == "links") return NetworkFormat::Links;
  refuse("--network-format '" + v + "': expected auto, edges or links");
}

double minScore(const std::string& v) {
  double n = 0.0;
  if (!parseReal(trimBlanks(v), n) || !(n >= 0.0 && n <= 1000.0))
    refuse("--min-score '" + v + "': expected a number from 0 to 1000");
  return n;
}

ScoreColumn scoreColumn(const std::string& v) {
  if (v == "bitscore") return ScoreColumn::BitScore;
  if (v == "evalue") return ScoreColumn::EValue;
  refuse("--score '" + v + "': expected bitscore or evalue");
}

// Applies the option at `at` to `o`, moving `at` past the values it takes.
void applyOption(OptionCursor& at, PrepareOptions& o) {
  const std::string& name = at.name;
  if (name == "--help") {
    printAndEnd(kUsage);
  } else if (name == "--version") {
    at.noInline();
    printAndEnd(versionLine("tandrel-prepare"));
  } else if (name == "--network") {
    addNetwork(at, o);
  } else if (name == "--network-format") {
    o.format = networkFormat(at.value());
  } else if (name == "--min-score") {
    o.minScore = minScore(at.value());
  } else if (name == "--similarity") {
    o.similarityFiles.push_back(at.value());
  } else if (name == "--score") {
    o.score = scoreColumn(at.value());
  } else if (name == "--species-prefix") {
    at.noInline();
    o.speciesPrefix = true;
  } else if (name == "--force") {
    at.noInline();
    o.force = true;
  } else {
    refuse("unknown option '" + name + "'");
  }
}

}  // namespace

std::string speciesNameProblem(const std::string& name) {
  if (name.empty()) return "is empty";
  for (char c : name) {
    if (c == '/') return "contains '/'";
    if (isSeparator(c)) return "contains white space";
  }
  return "";
}

PrepareOptions parsePrepareOptions(int argc, char** argv) {
  PrepareOptions o;
  bool outDirGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h") arg = "--help";
    if (arg.size() < 2 || arg[0] != '-') {  // "-" alone names a folder
      if (outDirGiven) refuse("two output folders given: '" + o.outDir + "' and '" + arg + "'");
      if (arg.empty()) refuse("empty output folder name");
      o.outDir = arg;
      outDirGiven = true;
      continue;
    }
    OptionCursor at(argc, argv, i, arg);
    applyOption(at, o);
    i = at.i;
  }
  if (!outDirGiven) refuse(kNoOutDir);
  if (o.networks.empty()) refuse(kNoNetwork);
  if (o.similarityFiles.empty()) refuse(kNoSimilarity);
  return o;
}
