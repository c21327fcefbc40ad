// The command line: one data-description file and eighteen long options, parsed into one record.
#pragma once

#include <string>

struct option;

// The most worker threads --threadid accepts: far more than any machine's cores, and few
// enough that every thread's stack fits the address space.
constexpr int kMaxThreads = 1024;

// The settings of the command line, each at its default until an option sets it.
struct RunOptions {
  int K = 20;                    // --K: iterations of the power method per species pair
  double thresh = 1.0;           // --thresh: checked and shown; no stage reads it
  double alpha = 0.9;            // --alpha: weight of the network term
  int maxveclen = -1;            // --maxveclen: scores kept per species pair; -1: all
  double clMinPriThresh = 0.1;   // --cl_min_pri_thresh
  double clMinSecThresh = 0.8;   // --cl_min_sec_thresh
  int clMaxPerSp = 5;            // --cl_max_per_sp
  std::string strategy = "hsp";  // no option: only shown
  std::string prefix = "tmp";    // --prefix: forms the match-score file name
  std::string descFile;          // the first argument that is not an option
  std::string scoreFile;         // --scorefile: read the match scores; empty: compute them
  bool readStar = false;         // --readstar
  bool reverse = false;          // --reverse
  std::string outFile = "tmp_output_cluster.txt";  // --o: the final cluster file
  int threadCount = 4;                             // --threadid
  std::string cacheDir;                            // --cache: the pair store's folder; empty: none
  int jobIndex = 0;     // --job I/N: compute only job I's share of the pairs (into the pair store)
  int jobCount = 0;     // N of --job I/N; 0: not a job, the whole run
  int dealJobs = 0;     // --deal N: print how N jobs share the pairs and what each needs; 0: no
  std::string logFile;  // --log: the file the run's progress is appended to; empty: none
  bool quiet = false;   // --quiet: nothing of the console record on standard output
  std::string commandLine;  // the arguments as given (the parser reorders them), for the log
};

// Sets `options` to the defaults, then parses the command line into it in the long-only
// convention: one or two dashes, "=value" or a separate argument, unique prefixes, options
// before or after the description file, last repeat wins. Each value is checked as it is
// parsed; a numeric value must be wholly a number (blanks around it aside). A refused value,
// --help, an unknown, ambiguous or incomplete option, a missing description file, or options
// that do not go together (--job without --cache or with --scorefile or --deal, --job under
// more than one MPI rank, --deal with --scorefile) end the process with status 1 (the usage
// text on standard error); --version prints the version on standard output and ends it with
// status 0.
void getoptions(int argc, char** argv, RunOptions& options);

// The parser's option table (getopt_long_only's layout, ending in a zero entry).
const struct option* runOptionTable();

// Whether the command line asks for the version (--version, or a prefix of it, met before
// --help or a faulty option). Reads the command line without a word of its own and without
// checking any value, so the version is printed before the start-up prompt.
bool versionAsked(int argc, char** argv);

// Writes "Error: <message>" and an empty line when `message` is not empty, then the usage
// text, to standard error. The caller ends the process.
void usage(const std::string& message);

// Writes the coloured summary of every setting to standard error.
void printSummary(const RunOptions& options);
