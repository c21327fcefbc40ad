/*
 * Describes each search tool (its program, its database program, its Debian package and the
 * argument that prints its version), finds these programs and builds their command lines.
 * locateSearchProgram resolves the paths and runs each program once with its version argument. The
 * resulting SearchProgram feeds databaseCommand and searchCommands, whose commands the search
 * runner executes. The version line and searchSettingsText become part of each kept search's
 * recipe.
 */
#include "prepare/search_tools.h"

#include "common/child_process.h"
#include "common/fail.h"
#include "prepare/number_text.h"

namespace {

// Ends every message about a missing program.
constexpr const char* kGiveProgram = "or give the program's path with --search-program";

// For DIAMOND and mmseqs databaseProgram is the same binary, used through a subcommand; BLAST+
// builds its databases with makeblastdb.
struct ToolFacts {
  const char* program;
  const char* databaseProgram;
  const char* package;
  const char* versionArgument;
};

// Any tool other than Mmseqs or Blastp gets DIAMOND's facts; the facts are function-local statics,
// so the returned reference stays valid.
const ToolFacts& factsOf(SearchTool tool) {
  static const ToolFacts diamond{"diamond", "diamond", "diamond-aligner", "version"};
  static const ToolFacts mmseqs{"mmseqs", "mmseqs", "mmseqs2", "version"};
  static const ToolFacts blastp{"blastp", "makeblastdb", "ncbi-blast+", "-version"};
  switch (tool) {
    case SearchTool::Mmseqs:
      return mmseqs;
    case SearchTool::Blastp:
      return blastp;
    default:
      return diamond;
  }
}

// Keeps the trailing slash: "/opt/b/blastp" gives "/opt/b/", to which a program name is appended.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

[[noreturn]] void missingProgram(const std::string& name, const ToolFacts& facts) {
  failRun("Error: " + name + ": no such program on PATH; it comes with the Debian package " +
          facts.package + " (apt-get install " + facts.package + "), " + kGiveProgram + "\n");
}

// Skips leading blank lines and white space and stops at \r or \n: "\n  first words\r\nnext" gives
// "first words".
std::string firstLine(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find_first_of("\r\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Runs `program argument` and returns the first line it prints; stops the run when it fails.
std::string versionOf(const std::string& program, const char* argument) {
  std::string output;
  const ChildOutcome outcome = runProgramForOutput({program, argument}, output);
  const std::string line = firstLine(output);
  if (!outcome.succeeded() || line.empty())
    failRun("Error: " + program + ": '" + program + " " + argument + "' ended with " +
            outcomeText(outcome) + (line.empty() ? "" : ": " + line) +
            "; the search program must run before any search can\n");
  return line;
}

// The same text goes into the command line and into searchSettingsText, so the two always agree.
std::string text(double value) {
  std::string s;
  appendShortest(s, value);
  return s;
}

}  // namespace

// The program name, such as "blastp", used in messages and in the recipe.
const char* searchToolName(SearchTool tool) { return factsOf(tool).program; }

// Any level other than Fast or Sensitive reads "default".
const char* sensitivityName(SearchSensitivity level) {
  switch (level) {
    case SearchSensitivity::Fast:
      return "fast";
    case SearchSensitivity::Sensitive:
      return "sensitive";
    default:
      return "default";
  }
}

SearchProgram locateSearchProgram(SearchTool tool, const std::string& given) {
  const ToolFacts& facts = factsOf(tool);
  SearchProgram p;
  p.tool = tool;
  // With no path given, findProgram searches PATH; a given path must be an executable file.
  if (given.empty()) {
    p.program = findProgram(facts.program);
    if (p.program.empty()) missingProgram(facts.program, facts);
  } else {
    if (!isExecutableFile(given))
      failRun("Error: " + given + ": --search-program names no executable file; give the path of " +
              facts.program + " (Debian package " + facts.package + ")\n");
    p.program = given;
  }
  p.databaseProgram = p.program;
  if (std::string(facts.databaseProgram) != facts.program) {
    // The database program is looked for first beside the main one, then on PATH: --search-program
    // /opt/b/blastp tries /opt/b/makeblastdb first.
    const std::string beside = folderOf(p.program) + facts.databaseProgram;
    p.databaseProgram = isExecutableFile(beside) ? beside : findProgram(facts.databaseProgram);
    if (p.databaseProgram.empty()) missingProgram(facts.databaseProgram, facts);
    // The result is dropped: this only proves that the database program runs, and it is checked
    // before the main program's version.
    versionOf(p.databaseProgram, facts.versionArgument);
  }
  p.version = versionOf(p.program, facts.versionArgument);
  return p;
}

// Threads and the memory limit are left out, so changing them does not by itself make kept
// searches unusable.
std::string searchSettingsText(const SearchSettings& settings) {
  return "evalue " + text(settings.evalue) + " sensitivity " +
         sensitivityName(settings.sensitivity);
}

// Only mmseqs searches a database against a database; blastp and DIAMOND read the query FASTA
// directly.
bool queryNeedsDatabase(SearchTool tool) { return tool == SearchTool::Mmseqs; }

VecStr databaseCommand(const SearchProgram& program, const SearchSettings& settings,
                       const SpeciesFiles& species) {
  // Only DIAMOND's makedb receives the thread count.
  const std::string threads = std::to_string(settings.threads);
  switch (program.tool) {
    case SearchTool::Mmseqs:
      return {program.databaseProgram, "createdb", species.fasta,
              species.database,        "--dbtype", "1"};
    case SearchTool::Blastp:
      return {program.databaseProgram, "-in", species.fasta, "-dbtype", "prot", "-out",
              species.database};
    default:
      return {program.databaseProgram, "makedb",    "--in", species.fasta, "--db",
              species.database,        "--threads", threads};
  }
}

std::vector<VecStr> searchCommands(const SearchProgram& program, const SearchSettings& settings,
                                   const SpeciesFiles& query, const SpeciesFiles& target,
                                   const std::string& output, const std::string& scratch) {
  const std::string threads = std::to_string(settings.threads);
  const std::string evalue = text(settings.evalue);
  // Every target of a query is kept: the cap is the target's whole size (DIAMOND: 0, none).
  const std::string allTargets = std::to_string(target.sequences > 0 ? target.sequences : 1);
  const SearchSensitivity level = settings.sensitivity;
  switch (program.tool) {
    case SearchTool::Mmseqs: {
      // search writes a result database and uses a tmp folder inside the scratch folder;
      // convertalis then writes the tabular output file.
      const std::string result = scratch + "/result";
      VecStr search = {program.program,
                       "search",
                       query.database,
                       target.database,
                       result,
                       scratch + "/tmp",
                       "-e",
                       evalue,
                       "-s",
                       level == SearchSensitivity::Fast        ? "4"
                       : level == SearchSensitivity::Sensitive ? "7.5"
                                                               : "5.7",
                       "--max-seqs",
                       allTargets,
                       "--threads",
                       threads,
                       "--remove-tmp-files",
                       "1"};
      // memoryLimit >> 20 divides by 1,048,576 and rounds down: 8,589,934,592 gives "8192M".
      if (settings.memoryLimit > 0) {
        search.push_back("--split-memory-limit");
        search.push_back(std::to_string(settings.memoryLimit >> 20) + "M");
      }
      return {search,
              {program.program, "convertalis", query.database, target.database, result, output,
               "--threads", threads}};
    }
    case SearchTool::Blastp: {
      // -outfmt 6 asks for the 12-column table; Fast selects blastp-fast, while Sensitive and the
      // default both use plain blastp.
      VecStr search = {program.program,
                       "-query",
                       query.fasta,
                       "-db",
                       target.database,
                       "-out",
                       output,
                       "-outfmt",
                       "6",
                       "-evalue",
                       evalue,
                       "-max_target_seqs",
                       allTargets,
                       "-num_threads",
                       threads,
                       "-task",
                       level == SearchSensitivity::Fast ? "blastp-fast" : "blastp"};
      if (settings.threads > 1) {  // threads share the queries, not the database's parts
        search.push_back("-mt_mode");
        search.push_back("1");
      }
      return {search};
    }
    default: {
      // Here the cap of 0 keeps every target; the default level adds no sensitivity flag, and
      // temporary files go into the scratch folder.
      VecStr search = {program.program,
                       "blastp",
                       "--query",
                       query.fasta,
                       "--db",
                       target.database,
                       "--out",
                       output,
                       "--outfmt",
                       "6",
                       "--evalue",
                       evalue,
                       "--max-target-seqs",
                       "0",
                       "--threads",
                       threads,
                       "--tmpdir",
                       scratch};
      if (level == SearchSensitivity::Fast) search.push_back("--fast");
      if (level == SearchSensitivity::Sensitive) search.push_back("--very-sensitive");
      return {search};
    }
  }
}
