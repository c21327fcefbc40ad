/*
 * Parses tandrel-prepare's command line into PrepareOptions. parsePrepareOptions walks argv: an
 * argument that does not start with '-', or "-" alone, names the output folder, and every other
 * argument goes through an OptionCursor to applyOption. The cursor splits "--name=value" and moves
 * past the values each option uses, and the parser resumes after them. Each value parser ends the
 * run through refuse on bad text. Settings that belong to only one route are recorded by name so
 * that checkRoutes, after every argument is read, can check them against the chosen route and
 * match proteome species to network species.
 */
#include "prepare/prepare_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "common/fail.h"
#include "common/text_file.h"
#include "common/version.h"
#include "prepare/id_map_file.h"

namespace {

// Printed by --help and appended after every refusal's message.
constexpr const char* kUsage =
    "Usage: tandrel-prepare OUTDIR --network SPECIES FILE [--network SPECIES FILE ...]\n"
    "                       --proteome SPECIES FASTA [--proteome SPECIES FASTA ...]\n"
    "                       --search TOOL [options]\n"
    "   or: tandrel-prepare OUTDIR --network SPECIES FILE [--network SPECIES FILE ...]\n"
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
    "  --proteome SPECIES FASTA  the protein sequences of one species (FASTA; UniProt headers\n"
    "                          give accession, entry name and gene name); one for every species\n"
    "  --search TOOL           search every species pair X <= Y with diamond, mmseqs or blastp;\n"
    "                          the searches are kept in OUTDIR/search and reused\n"
    "  --search-sensitivity L  fast, default (the tool's own) or sensitive\n"
    "  --search-program PATH   the tool's program (default: found on PATH)\n"
    "  --threads N             threads of the search tool (default: every core)\n"
    "  --evalue E              E-value cut-off of the search (default 1e-05)\n"
    "  --similarity FILE       tabular search output, 12 columns (query, subject, identity,\n"
    "                          length, mismatches, gap opens, query start, query end, subject\n"
    "                          start, subject end, E-value, bit score); '#' lines ignored\n"
    "  --score S               bitscore (default) or evalue: -log10 E, E = 0 written as 324;\n"
    "                          hits with E of 1 or more are dropped\n"
    "  --id-map FILE           maps network identifiers to proteome (or search) identifiers: a\n"
    "                          'from<TAB>to' table or UniProt's idmapping_selected.tab\n"
    "  --id-map-multiple M     first or all: how an identifier mapping to several proteins is\n"
    "                          taken (default: refused)\n"
    "  --id-map-from COLUMN    the idmapping_selected.tab column the networks use, such as\n"
    "                          GeneID or Ensembl_PRO (default: the one that matches most)\n"
    "  --species-prefix        write every identifier as SPECIES|id (allows an identifier in\n"
    "                          several networks)\n"
    "  --force                 in a non-empty OUTDIR, replace nets/ and data.in\n"
    "  -h, --help              print this text and stop\n"
    "  --version               print the version and stop\n"
    "\n"
    "Network, proteome, map and search files may be gzip-compressed (recognised by their\n"
    "content) and may be pipes, such as <(zcat FILE.gz).\n";

// Checked only after the whole command line has been read, so --help or --version anywhere still
// take effect first.
constexpr const char* kNoOutDir = "no output folder given";
constexpr const char* kNoNetwork = "no --network given";
constexpr const char* kNoSimilarity = "no --similarity or --search given";
constexpr const char* kSimilarityAndSearch =
    "--similarity and --search are alternatives: give the search output or the search to run";

// Marked [[noreturn]], so the value parsers below need no return statement after calling it.
[[noreturn]] void refuse(const std::string& message) {
  failRun("Error: " + message + "\n\n" + kUsage);
}

// -h, --help and --version: the text on standard output, then the end of the run.
[[noreturn]] void printAndEnd(const std::string& text) {
  std::cout << text;
  // Exits as soon as the option is met, so "--help --bogus" prints the usage and ends with status
  // 0 before --bogus is seen.
  std::exit(0);
}

// The command line as the parser walks it: the option at hand (its name cut at '='; "--name=value"
// stands for "--name value") and the arguments after it.
struct OptionCursor {
  int argc;
  char** argv;
  // Copied back into the parser's loop index, so every argument consumed as a value is skipped
  // there.
  int i;  // the option's position
  std::string name;
  std::string inlineValue;
  bool hasInline = false;

  OptionCursor(int argc_, char** argv_, int i_, std::string arg)
      : argc(argc_), argv(argv_), i(i_), name(std::move(arg)) {
    // Only the first '=' splits: "--id-map=a=b" gives name "--id-map" and value "a=b"; "--evalue="
    // gives an empty inline value that still counts as given.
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
      // Cleared so that a second value() call would take the next argument.
      hasInline = false;
      return inlineValue;
    }
    if (i + 1 >= argc) refuse(name + " needs a value");
    // The next argument is taken even when it starts with '-': "--search-program --force" sets the
    // program to "--force".
    return argv[++i];
  }

  void noInline() const {
    // Used by flag options so that "--force=yes" is refused rather than ignored.
    if (hasInline) refuse(name + " takes no value");
  }
};

// --network SPECIES FILE or --proteome SPECIES FASTA: a species name that can name files, each
// species once per option.
template <class Source>
void addSpeciesFile(OptionCursor& at, const char* option, const char* what,
                    std::vector<Source>& sources) {
  const std::string name = option;
  // Two values cannot fit after one '=', so the inline form is refused outright.
  if (at.hasInline) refuse(name + " takes two values: " + name + " SPECIES " + what);
  // Both values must exist: with argc 4 and the option at 2, 4 >= 4 refuses.
  if (at.i + 2 >= at.argc) refuse(name + " needs a species name and a file");
  Source src{at.argv[at.i + 1], at.argv[at.i + 2]};
  at.i += 2;
  const std::string problem = speciesNameProblem(src.species);
  if (!problem.empty())
    refuse("species name '" + src.species + "' " + problem + "; species names become file names");
  // Duplicates are found by species name only; one file given under two species names passes.
  for (const Source& earlier : sources)
    if (earlier.species == src.species)
      refuse("species " + src.species + " is given twice (" + earlier.file + " and " + src.file +
             "); give one " + (name == "--network" ? "network file" : "proteome") + " per species");
  sources.push_back(src);
}

NetworkFormat networkFormat(const std::string& v) {
  // Matches are exact and case-sensitive; "Links" is refused.
  if (v == "auto") return NetworkFormat::Auto;
  if (v == "edges") return NetworkFormat::EdgeList;
  if (v == "links") return NetworkFormat::Links;
  refuse("--network-format '" + v + "': expected auto, edges or links");
}

double minScore(const std::string& v) {
  double n = 0.0;
  // trimBlanks lets " 400 " pass; the negated range test also refuses NaN.
  if (!parseReal(trimBlanks(v), n) || !(n >= 0.0 && n <= 1000.0))
    refuse("--min-score '" + v + "': expected a number from 0 to 1000");
  return n;
}

SearchTool searchTool(const std::string& v) {
  if (v == "diamond") return SearchTool::Diamond;
  if (v == "mmseqs") return SearchTool::Mmseqs;
  if (v == "blastp") return SearchTool::Blastp;
  refuse("--search '" + v + "': expected diamond, mmseqs or blastp");
}

SearchSensitivity sensitivity(const std::string& v) {
  if (v == "fast") return SearchSensitivity::Fast;
  if (v == "default") return SearchSensitivity::Default;
  if (v == "sensitive") return SearchSensitivity::Sensitive;
  refuse("--search-sensitivity '" + v + "': expected fast, default or sensitive");
}

int threads(const std::string& v) {
  int n = 0;
  // Besides the range, text that parseInteger rejects is refused.
  if (!parseInteger(trimBlanks(v), n) || n < 1 || n > 4096)
    refuse("--threads '" + v + "': expected a whole number from 1 to 4096");
  return n;
}

double evalue(const std::string& v) {
  double e = 0.0;
  // !(e > 0.0) refuses 0, negatives and NaN; isfinite refuses infinity.
  if (!parseReal(trimBlanks(v), e) || !(e > 0.0) || !std::isfinite(e))
    refuse("--evalue '" + v + "': expected a number above 0");
  return e;
}

MultipleTargets multipleTargets(const std::string& v) {
  if (v == "first") return MultipleTargets::First;
  if (v == "all") return MultipleTargets::All;
  refuse("--id-map-multiple '" + v + "': expected first or all");
}

std::string idMapColumn(const std::string& v) {
  // A negative column number means the name is unknown; the message then lists every known column,
  // comma-separated.
  if (idMappingColumn(v) >= 0) return v;
  std::string names;
  for (const std::string& name : idMappingColumns()) names += (names.empty() ? "" : ", ") + name;
  refuse("--id-map-from '" + v + "': expected a column of idmapping_selected.tab: " + names);
}

ScoreColumn scoreColumn(const std::string& v) {
  if (v == "bitscore") return ScoreColumn::BitScore;
  if (v == "evalue") return ScoreColumn::EValue;
  refuse("--score '" + v + "': expected bitscore or evalue");
}

// Applies the option at `at` to `o`, moving `at` past the values it takes; the settings that
// only some routes use go to `given`.
void applyOption(OptionCursor& at, PrepareOptions& o, VecStr& given) {
  const std::string& name = at.name;
  // Tested before anything looks at an inline value, so "--help=x" still prints the usage.
  if (name == "--help") {
    printAndEnd(kUsage);
  } else if (name == "--version") {
    at.noInline();
    printAndEnd(versionLine("tandrel-prepare"));
  } else if (name == "--network") {
    addSpeciesFile(at, "--network", "FILE", o.networks);
  } else if (name == "--proteome") {
    addSpeciesFile(at, "--proteome", "FASTA", o.proteomes);
  } else if (name == "--search") {
    // Not recorded in given: it chooses the route and is checked directly by checkRoutes. Repeated
    // scalar options keep the last value, while list options append.
    o.search = searchTool(at.value());
  } else if (name == "--search-sensitivity") {
    o.sensitivity = sensitivity(at.value());
    given.push_back(name);
  } else if (name == "--search-program") {
    o.searchProgram = at.value();
    // Also catches "--search-program=", whose inline value is empty.
    if (o.searchProgram.empty()) refuse("--search-program needs a program's path");
    given.push_back(name);
  } else if (name == "--threads") {
    o.threads = threads(at.value());
    given.push_back(name);
  } else if (name == "--evalue") {
    o.evalue = evalue(at.value());
    given.push_back(name);
  } else if (name == "--id-map") {
    // Map files are not route settings; --id-map-from and --id-map-multiple are checked against
    // them instead.
    o.idMaps.push_back(at.value());
  } else if (name == "--id-map-multiple") {
    o.idMapMultiple = multipleTargets(at.value());
    given.push_back(name);
  } else if (name == "--id-map-from") {
    o.idMapFrom = idMapColumn(at.value());
    given.push_back(name);
  } else if (name == "--network-format") {
    o.format = networkFormat(at.value());
  } else if (name == "--min-score") {
    // Not recorded in given, so it is accepted even when no network file turns out to be a links
    // file.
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

// The species of the proteomes are those of the networks; the search and map settings come
// with the search and the map.
void checkRoutes(const PrepareOptions& o, const VecStr& given) {
  // Exactly one of --search and --similarity must be given; the first two checks refuse both and
  // neither.
  const bool search = o.search != SearchTool::None;
  if (search && !o.similarityFiles.empty()) refuse(kSimilarityAndSearch);
  if (!search && o.similarityFiles.empty()) refuse(kNoSimilarity);
  for (const ProteomeSource& p : o.proteomes) {
    const bool known = std::any_of(o.networks.begin(), o.networks.end(),
                                   [&](const NetworkSource& n) { return n.species == p.species; });
    if (!known)
      refuse("species " + p.species + " has a proteome (" + p.file +
             ") but no network; give --network " + p.species + " FILE or leave the proteome out");
  }
  // With --search every network needs a proteome; without it, proteomes must cover every network
  // or be absent.
  if (search || !o.proteomes.empty())
    for (const NetworkSource& n : o.networks) {
      const bool known =
          std::any_of(o.proteomes.begin(), o.proteomes.end(),
                      [&](const ProteomeSource& p) { return p.species == n.species; });
      if (!known)
        refuse("species " + n.species + " has a network (" + n.file + ") but no proteome; " +
               (search ? "--search needs --proteome " + n.species + " FASTA for every species"
                       : "give a proteome for every species or for none"));
    }
  for (const std::string& option : given) {
    const bool searchSetting =
        option.compare(0, 8, "--search") == 0 || option == "--threads" || option == "--evalue";
    if (searchSetting && !search) refuse(option + " is a setting of --search, which is not given");
    if (option == "--id-map-from" && o.idMaps.empty())
      refuse("--id-map-from names a column of an --id-map file, and none is given");
    // Proteomes are enough here, without any --id-map file.
    if (option == "--id-map-multiple" && o.idMaps.empty() && o.proteomes.empty())
      refuse("--id-map-multiple applies to --id-map and --proteome, and neither is given");
  }
}

}  // namespace

// An empty result means the name is acceptable; the first problem found is returned.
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
  VecStr given;
  bool outDirGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // "-h" becomes "--help" so both reach the same branch.
    if (arg == "-h") arg = "--help";
    if (arg.size() < 2 || arg[0] != '-') {  // "-" alone names a folder
      if (outDirGiven) refuse("two output folders given: '" + o.outDir + "' and '" + arg + "'");
      if (arg.empty()) refuse("empty output folder name");
      o.outDir = arg;
      outDirGiven = true;
      continue;
    }
    OptionCursor at(argc, argv, i, arg);
    applyOption(at, o, given);
    // Resumes after the values the option consumed; the loop's ++i then moves to the next
    // argument.
    i = at.i;
  }
  if (!outDirGiven) refuse(kNoOutDir);
  // The route checks run last, once every option's value is known, so the order of options on the
  // command line does not matter to them.
  if (o.networks.empty()) refuse(kNoNetwork);
  checkRoutes(o, given);
  return o;
}
