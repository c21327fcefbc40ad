#include "driver/options.h"

#include <getopt.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/fail.h"
#include "common/ranks.h"
#include "common/text_file.h"
#include "common/version.h"

namespace {

constexpr const char* kUsageLines[] = {
    "Usage: tandrel [--prefix <file-prefix>] [--scorefile <match-score-file>] [--K <max_iter>] "
    "[--thresh <in_percent>] [--alpha <weight_of_ntwk_term>] [--maxveclen "
    "<max_len_of_eigenvector>] [--cl_min_pri_thresh <thresh1>] [--cl_min_sec_thresh <thresh2>] "
    "[--cl_max_per_sp <max1>] [--readstar] [--reverse] [--o <final-cluster-file>] "
    "<data-description.txt> ",
    "",
    "--prefix : prefix of the output .txt and .dat files (Default = '').",
    "",
    "--scorefile <match-score-file> : the file containing pairwise scores",
    " after doing network alignment. Forms input to k-partite clustering.",
    "",
    "--K <maxiter>: max number of iterations of the power method (>3, <100).",
    "--thresh <pct-thresh>: the algorithm stops when the average percentage ",
    "\tchange in value of Rij is less than <pct-thresh>",
    "--cl_min_pri_thresh <thresh1> : in the k_partite step, the fractional ",
    "\tthreshold to use during constructing the primary cluster.",
    "--cl_min_sec_thresh <thresh2> : in the k_partite step, the fractional ",
    "\tthreshold to use when adding the secondary nodes.",
    "--cl_max_per_sp <max1> : in the k_partite step, the max number ",
    "\t of species per cluster.",
    "The program stops when either of the above limits are violated.",
    "",
    "--alpha: weight of network data (in [0,1])",
    "--maxveclen: for really large graphs, limits the number of non-zero ",
    "\tentries in R.",
    "--readstar: loading exist star files.",
    "--reverse: use reverse mode.",
    "--o <final-cluster-file>: the final output cluster file, the default file name is",
    "\t\"tmp_output_cluster.txt\".",
    "",
    "The argument (data-description.txt) should specify the list of species",
    "\tto be used as well as the path to the various files. Look at src/data.in",
    "X.tab should have a first line as 'INTERACTOR_A INTERACTOR_B'",
    "\tEach following line should be of type 'id1 id2 wt', where 3rd column",
    "\tis optional.",
    "",
    "X-Y.evals should contain the non-network information. Each line is of ",
    "\tthe form 'id_X id_Y score'. The scores can be BLAST Bit-scores or ",
    "\tsomething else (even binary values!). This is also used to initialize",
    "\tthe power method. You can set alpha=1 and specify random values ",
    "\there-- the file will then only be used to set the initial value ",
    "\tof R in the power method.",
    "",
    "X1, X2, X3... MUST NOT SHARE ANY NODE LABELS! Thus, if you are ",
    "\tcomparing two (or more) conformations of a single protein, rename all nodes ",
    "\tin one of the conformations (e.g., by prefixing/suffixing with ",
    "\tsomething).",
};

constexpr const char* kBadK = "K should be between 3 and 100B";
constexpr const char* kBadThreadid =
    "Bad 'threadid' option: the thread count must be between 1 and ";
constexpr const char* kBadThresh = "Need convg_thresh in (0,10)";
constexpr const char* kBadAlpha = "Bad 'alpha'";
constexpr const char* kBadMaxveclen = "Bad 'prunedvecsize' option";
constexpr const char* kBadClMinPri = "Bad 'cl_min_pri_thresh' option";
constexpr const char* kBadClMinSec = "Bad 'cl_min_sec_thresh' option";
constexpr const char* kBadClMaxPerSp = "Bad 'cl_max_per_sp' option";
constexpr const char* kBadJob = "Bad 'job' option: give job I of N jobs as I/N, with 0 <= I < N";
constexpr const char* kNoJobs = "Bad 'job' option: the number of jobs N in I/N must be 1 or more";
constexpr const char* kJobBeyond =
    "Bad 'job' option: job %s of %s does not exist: the jobs are "
    "numbered 0 to %s";
constexpr const char* kJobWithoutStore =
    "Bad 'job' option: a job keeps the pairs it computes in the pair store; give its folder "
    "with --cache DIR";
constexpr const char* kJobWithScoreFile =
    "Bad 'job' option: a job computes match scores, which --scorefile reads from a file instead";
constexpr const char* kJobWithDeal =
    "Bad 'job' option: --deal only plans the jobs; give it without --job";
constexpr const char* kJobOverRanks =
    "Bad 'job' option: the MPI ranks share the pairs among themselves; run a job as one "
    "process (without mpirun, or with one rank)";
constexpr const char* kBadDeal = "Bad 'deal' option: the number of jobs must be 1 or more";
constexpr const char* kDealWithScoreFile =
    "Bad 'deal' option: the deal weighs the pairs by their networks, which a run with "
    "--scorefile does not read";
constexpr const char* kEmptyCache = "Bad 'cache' option: the folder name is empty";
constexpr const char* kEmptyLog = "Bad 'log' option: the file name is empty";

// Positions in this table identify the options; the order is the one the parser knows.
enum OptionId {
  kPrefix,
  kK,
  kThreadid,
  kThresh,
  kAlpha,
  kMaxveclen,
  kScorefile,
  kCache,
  kClMinPri,
  kClMinSec,
  kClMaxPerSp,
  kHelp,
  kReadstar,
  kReverse,
  kOut,
  kVersion,
  kJob,
  kDeal,
  kLog,
  kQuiet
};

const struct option kOptions[] = {
    {"prefix", required_argument, nullptr, kPrefix},
    {"K", required_argument, nullptr, kK},
    {"threadid", required_argument, nullptr, kThreadid},
    {"thresh", required_argument, nullptr, kThresh},
    {"alpha", required_argument, nullptr, kAlpha},
    {"maxveclen", required_argument, nullptr, kMaxveclen},
    {"scorefile", required_argument, nullptr, kScorefile},
    {"cache", required_argument, nullptr, kCache},
    {"cl_min_pri_thresh", required_argument, nullptr, kClMinPri},
    {"cl_min_sec_thresh", required_argument, nullptr, kClMinSec},
    {"cl_max_per_sp", required_argument, nullptr, kClMaxPerSp},
    {"help", no_argument, nullptr, kHelp},
    {"readstar", no_argument, nullptr, kReadstar},
    {"reverse", no_argument, nullptr, kReverse},
    {"o", required_argument, nullptr, kOut},
    {"version", no_argument, nullptr, kVersion},
    {"job", required_argument, nullptr, kJob},
    {"deal", required_argument, nullptr, kDeal},
    {"log", required_argument, nullptr, kLog},
    {"quiet", no_argument, nullptr, kQuiet},
    {nullptr, 0, nullptr, 0},
};

// An argument as a shell would need it to read it back.
std::string shellWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\n'\"\\$`*?[]{}()<>|;&#~") == std::string::npos)
    return word;
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// "Error: <message>" and an empty line when `message` is not empty, then the usage text.
std::string usageText(const std::string& message) {
  std::string text;
  if (!message.empty()) text = "Error: " + message + "\n\n";
  for (const char* line : kUsageLines) text.append(line).append("\n");
  return text;
}

// A refused command line: `before` (a line of its own, or nothing), then the usage text with
// `message`, in one stop.
[[noreturn]] void refuse(const std::string& message, const std::string& before = "") {
  failRun(before + usageText(message));
}

[[noreturn]] void printVersion() {
  writeOut(versionLine("tandrel"));
  std::exit(0);
}

// A numeric argument that is not wholly a number: the line naming the option and the text as
// typed comes before the option's own refusal.
[[noreturn]] void refuseNumber(int id, const char* kind, const std::string& refusal) {
  refuse(refusal,
         std::string("--") + kOptions[id].name + " '" + optarg + "' is not " + kind + "\n");
}

// The value of an integer option's argument, which must be wholly a decimal integer (blanks
// before and after aside; "20.0" and "1e1" are refused, as is "20.5", rather than cut to 20).
// A number beyond the range of a long long stays at that range's end, so "4294967299" is
// refused by the option's range, not taken as 3.
long long integerArgument(int id, const std::string& refusal) {
  std::string_view text = trimBlanks(optarg);
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    refuseNumber(id, "a whole number", refusal);
  return std::strtoll(optarg, nullptr, 10);
}

// The value of a real option's argument, which must be wholly a number (blanks before and after
// aside) as the C library reads one: "0.5", "5e-1" and "0x1p-1" are, "0,5" and "" are not. The
// value is the one atof gives.
double realArgument(int id, const std::string& refusal) {
  char* end = nullptr;
  const double value = std::strtod(optarg, &end);
  if (end == optarg || !trimBlanks(end).empty()) refuseNumber(id, "a number", refusal);
  return value;
}

// An integer option's value, refused with `refusal` outside [low, high].
int integerInRange(int id, const std::string& refusal, long long low, long long high) {
  const long long value = integerArgument(id, refusal);
  if (value < low || value > high) refuse(refusal);
  return static_cast<int>(value);
}

// A real option's value, refused with `refusal` unless above 0 and at most `high`.
double positiveUpTo(int id, const std::string& refusal, double high) {
  const double value = realArgument(id, refusal);
  if (!(value > 0.0 && value <= high)) refuse(refusal);
  return value;
}

// --cl_max_per_sp below 1 is refused after a line with the text as typed and its value.
int maxPerSpecies(int id) {
  const long long value = integerArgument(id, kBadClMaxPerSp);
  if (value < 1 || value > INT_MAX)
    refuse(kBadClMaxPerSp, "blah: '" + std::string(optarg) + "' " + std::to_string(value) + "\n");
  return static_cast<int>(value);
}

// --job I/N: two whole numbers joined by '/' (blanks around the whole aside), job I of N.
void jobShare(int id, RunOptions& o) {
  const std::string_view text = trimBlanks(optarg);
  const std::size_t slash = text.find('/');
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.size() <= 9 &&
           part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (slash == std::string_view::npos || !digits(text.substr(0, slash)) ||
      !digits(text.substr(slash + 1)))
    refuse(kBadJob,
           std::string("--") + kOptions[id].name + " '" + optarg + "' is not of the form I/N\n");
  const int index = std::stoi(std::string(text.substr(0, slash)));
  const int count = std::stoi(std::string(text.substr(slash + 1)));
  if (count < 1) refuse(kNoJobs);
  if (index >= count)
    refuse(fillIn(kJobBeyond,
                  {std::to_string(index), std::to_string(count), std::to_string(count - 1)}));
  o.jobIndex = index;
  o.jobCount = count;
}

// Options that do not go together, once every option is known (in whichever order they came).
void checkCombinations(const RunOptions& o) {
  if (o.jobCount > 0) {
    if (!o.scoreFile.empty()) refuse(kJobWithScoreFile);
    if (o.dealJobs > 0) refuse(kJobWithDeal);
    if (o.cacheDir.empty()) refuse(kJobWithoutStore);
    if (rankCount() > 1) refuse(kJobOverRanks);
  }
  if (o.dealJobs > 0 && !o.scoreFile.empty()) refuse(kDealWithScoreFile);
}

// Applies option `id` (its argument in optarg) to `o`, or ends the process.
void applyOption(int id, RunOptions& o) {
  switch (id) {
    case kPrefix:
      o.prefix = optarg;
      break;
    case kK:
      o.K = integerInRange(id, kBadK, 3, 99);
      break;
    case kThreadid:
      o.threadCount =
          integerInRange(id, kBadThreadid + std::to_string(kMaxThreads), 1, kMaxThreads);
      break;
    case kThresh:
      o.thresh = positiveUpTo(id, kBadThresh, 10.0);
      break;
    case kAlpha:
      o.alpha = realArgument(id, kBadAlpha);
      if (!(o.alpha >= 0.0 && o.alpha <= 1.0)) refuse(kBadAlpha);
      break;
    case kMaxveclen:
      o.maxveclen = integerInRange(id, kBadMaxveclen, 1, INT_MAX);
      break;
    case kScorefile:
      o.scoreFile = optarg;
      break;
    case kCache:
      // An empty name is most likely an unset variable: refused rather than run unstored.
      if (*optarg == '\0') refuse(kEmptyCache);
      o.cacheDir = optarg;
      break;
    case kClMinPri:
      o.clMinPriThresh = positiveUpTo(id, kBadClMinPri, 1.0);
      break;
    case kClMinSec:
      o.clMinSecThresh = positiveUpTo(id, kBadClMinSec, 1.0);
      break;
    case kClMaxPerSp:
      o.clMaxPerSp = maxPerSpecies(id);
      break;
    case kReadstar:
      o.readStar = true;
      break;
    case kReverse:
      o.reverse = true;
      break;
    case kOut:
      o.outFile = optarg;
      break;
    case kJob:
      jobShare(id, o);
      break;
    case kDeal:
      o.dealJobs = integerInRange(id, kBadDeal, 1, INT_MAX);
      break;
    case kLog:
      if (*optarg == '\0') refuse(kEmptyLog);
      o.logFile = optarg;
      break;
    case kQuiet:
      o.quiet = true;
      break;
    case kVersion:
      printVersion();
    case kHelp:  // the usage text alone
    default:     // the parser has already named the unknown, ambiguous or incomplete option
      refuse("");
  }
}

}  // namespace

bool versionAsked(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);  // the parser reorders what it scans
  args.push_back(nullptr);
  const int savedOpterr = opterr;
  opterr = 0;  // the real parse names a faulty option
  optind = 0;
  int id;
  bool asked = false;
  while (!asked && (id = getopt_long_only(argc, args.data(), "", kOptions, nullptr)) != -1) {
    if (id == kVersion) asked = true;
    if (id == kHelp || id == '?' || id == ':') break;
  }
  opterr = savedOpterr;
  optind = 0;
  return asked;
}

const struct option* runOptionTable() { return kOptions; }

void usage(const std::string& message) { std::cerr << usageText(message); }

void getoptions(int argc, char** argv, RunOptions& options) {
  options = RunOptions{};
  for (int i = 1; i < argc; ++i) options.commandLine += (i > 1 ? " " : "") + shellWord(argv[i]);
  optind = 0;  // 0, not 1: the parser starts afresh, whatever an earlier scan left
  int id;
  while ((id = getopt_long_only(argc, argv, "", kOptions, nullptr)) != -1) applyOption(id, options);
  if (optind >= argc) refuse("");
  options.descFile = argv[optind];
  checkCombinations(options);
}

void printSummary(const RunOptions& o) {
  std::cerr << "\033[1;36mCommand line summary\033[0m: \n"
            << "\n\033[1;36mK \033[0m: " << o.K
            << "\n\033[1;36mconvergence_thresh\033[0m: " << o.thresh << "% "
            << "\n\033[1;36malpha\033[0m: " << o.alpha
            << "\n\033[1;36mdoPruning\033[0m: " << (o.maxveclen > 0 ? "true" : "false")
            << "\n\033[1;36mprune_vec_size\033[0m: " << o.maxveclen
            << "\n\033[1;36mmin_secondary_fraction\033[0m: " << o.clMinSecThresh
            << "\n\033[1;36mmin_primary_fraction\033[0m: " << o.clMinPriThresh
            << "\n\033[1;36mmax_per_species\033[0m: " << o.clMaxPerSp
            << "\n\033[1;36mstrategy\033[0m: " << o.strategy
            << "\n\033[1;36mdataDescFile\033[0m: " << o.descFile
            << "\n\033[1;36mmatch-score-file\033[0m: " << o.scoreFile
            << "\n\033[1;36mread_star_files\033[0m: " << (o.readStar ? "Yes" : "No")
            << "\n\033[1;36mreverse_mode\033[0m: " << (o.reverse ? "Yes" : "No")
            << "\n\033[1;36mfinal-cluster-file\033[0m: " << o.outFile
            << "\n\033[1;36mThread number\033[0m: " << o.threadCount << "\n";
}
