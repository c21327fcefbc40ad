#include "prepare/prepare_options.h"

#include <cstdlib>
#include <iostream>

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
    if (arg.size() < 2 || arg[0] != '-') {
      if (outDirGiven) refuse("two output folders given: '" + o.outDir + "' and '" + arg + "'");
      if (arg.empty()) refuse("empty output folder name");
      o.outDir = arg;
      outDirGiven = true;
      continue;
    }
    // "--name=value" stands for "--name value".
    std::string inlineValue;
    bool hasInline = false;
    const std::size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
      hasInline = true;
    }
    auto value = [&]() -> std::string {
      if (hasInline) {
        hasInline = false;
        return inlineValue;
      }
      if (i + 1 >= argc) refuse(arg + " needs a value");
      return argv[++i];
    };
    auto noInline = [&] {
      if (hasInline) refuse(arg + " takes no value");
    };

    if (arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--version") {
      noInline();
      std::cout << versionLine("tandrel-prepare");
      std::exit(0);
    } else if (arg == "--network") {
      if (hasInline) refuse("--network takes two values: --network SPECIES FILE");
      if (i + 2 >= argc) refuse("--network needs a species name and a file");
      NetworkSource src{argv[i + 1], argv[i + 2]};
      i += 2;
      const std::string problem = speciesNameProblem(src.species);
      if (!problem.empty())
        refuse("species name '" + src.species + "' " + problem +
               "; species names become file names");
      for (const NetworkSource& earlier : o.networks)
        if (earlier.species == src.species)
          refuse("species " + src.species + " is given twice (" + earlier.file + " and " +
                 src.file + "); give one network file per species");
      o.networks.push_back(src);
    } else if (arg == "--network-format") {
      const std::string v = value();
      if (v == "auto")
        o.format = NetworkFormat::Auto;
      else if (v == "edges")
        o.format = NetworkFormat::EdgeList;
      else if (v == "links")
        o.format = NetworkFormat::Links;
      else
        refuse("--network-format '" + v + "': expected auto, edges or links");
    } else if (arg == "--min-score") {
      const std::string v = value();
      double n = 0.0;
      if (!parseReal(trimBlanks(v), n) || !(n >= 0.0 && n <= 1000.0))
        refuse("--min-score '" + v + "': expected a number from 0 to 1000");
      o.minScore = n;
    } else if (arg == "--similarity") {
      o.similarityFiles.push_back(value());
    } else if (arg == "--score") {
      const std::string v = value();
      if (v == "bitscore")
        o.score = ScoreColumn::BitScore;
      else if (v == "evalue")
        o.score = ScoreColumn::EValue;
      else
        refuse("--score '" + v + "': expected bitscore or evalue");
    } else if (arg == "--species-prefix") {
      noInline();
      o.speciesPrefix = true;
    } else if (arg == "--force") {
      noInline();
      o.force = true;
    } else {
      refuse("unknown option '" + arg + "'");
    }
  }
  if (!outDirGiven) refuse(kNoOutDir);
  if (o.networks.empty()) refuse(kNoNetwork);
  if (o.similarityFiles.empty()) refuse(kNoSimilarity);
  return o;
}
