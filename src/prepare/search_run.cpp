/*
 * Searches every species pair that has no usable kept search and keeps its output. runSearches
 * makes one SearchPair per pair x <= y and checks each against its kept file, record and recipe.
 * Only when at least one pair is not usable does it start a Searcher, which creates the working
 * folder and truncates the log. For each pair to run, Searcher::search writes each species'
 * numbered FASTA and builds its database at most once per run, since fastaDone_ and databaseDone_
 * are shared by all pairs. It then runs the program's commands with their output going to the log,
 * hands the output to keepSearch and removes the pair's scratch folder. start must come before
 * search, because the species file paths and log_ are set there.
 */
#include "prepare/search_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/child_process.h"
#include "common/console.h"
#include "common/fail.h"
#include "common/text_sink.h"
#include "prepare/kept_search.h"
#include "prepare/number_text.h"
#include "prepare/work_folder.h"

namespace {

constexpr const char* kLogName = "search.log";
// How many non-blank log lines a failure message quotes.
constexpr std::size_t kShownLines = 5;
// Only the last 64 KiB of a failed command's output are scanned for those lines.
constexpr std::size_t kTailBytes = std::size_t{64} << 10;
// The total number of runs, so a command gets at most two reruns after a crash.
constexpr int kBlastAttempts = 3;
constexpr const char* kRunAgain = "# a crash blastp is known for now and then: running it again\n";

// strerror reads errno, so this must be called right after the failing system call, before
// anything else can change errno.
std::string systemError() { return std::strerror(errno); }

// Keeps one decimal below 10 s and none from there on: 3.14 gives "3.1 s" and 41.6 gives "42 s".
std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, seconds < 10 ? "%.1f s" : "%.0f s", seconds);
  return text;
}

// One species pair to search: positions in the proteome list, its files and what makes it.
struct SearchPair {
  // Indexes into the proteome list; name joins the two species names.
  std::size_t query, target;
  std::string name;  // "X-Y"
  // kept is OUTDIR/search/X-Y.tsv.gz and record is X-Y.record beside it; recipe is the text that
  // checkKeptSearch compares with the record.
  std::string kept, record;
  std::string recipe;
  KeptSearch state;
};

// The run's searches: the working folder, the log and each species' files.
class Searcher {
 public:
  // Only stores references and sizes the per-species vectors; nothing touches the disk until
  // start. The proteomes, program and settings must outlive the Searcher.
  Searcher(const std::string& outDir, const std::vector<Proteome>& proteomes,
           const SearchProgram& program, const SearchSettings& settings)
      : outDir_(outDir),
        keptDir_(outDir + "/" + kKeptSearchFolder),
        proteomes_(proteomes),
        program_(program),
        settings_(settings),
        work_(outDir, false),
        files_(proteomes.size()),
        fastaDone_(proteomes.size(), false),
        databaseDone_(proteomes.size(), false) {}

  // log_ stays -1 when start never ran, so only a log that was opened gets closed.
  ~Searcher() {
    if (log_ >= 0) close(log_);
  }
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  void start() {
    work_.create();
    for (std::size_t s = 0; s < proteomes_.size(); ++s) {
      // Files are named by species position (0.fa, 0.db, ...), so species names never reach a
      // command line as paths; sequences feeds the target cap in searchCommands.
      files_[s].fasta = work_.path() + "/" + std::to_string(s) + ".fa";
      files_[s].database = work_.path() + "/" + std::to_string(s) + ".db";
      files_[s].sequences = proteomes_[s].proteins.size();
    }
    const std::string log = keptDir_ + "/" + kLogName;
    // O_TRUNC gives each run that searches a fresh log; O_APPEND puts every write at the file's
    // current end.
    log_ = open(log.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (log_ < 0) work_.fail(log, "cannot create the log of the search program: " + systemError());
  }

  void search(SearchPair& pair, std::size_t finishedBefore) {
    const auto began = std::chrono::steady_clock::now();
    const char* why = pair.state == KeptSearch::Damaged ? " (the kept search is damaged)"
                      : pair.state == KeptSearch::Other ? " (the kept search was made otherwise)"
                                                        : "";
    writeErr("search " + pair.name + ": running " + searchToolName(program_.tool) + why + "\n");
    // The target always needs a database; the query needs one only when queryNeedsDatabase says
    // so, which is for mmseqs.
    prepareSpecies(pair.target, true, pair, finishedBefore);
    prepareSpecies(pair.query, queryNeedsDatabase(program_.tool), pair, finishedBefore);

    const std::string scratch = work_.path() + "/" + pair.name;
    // A plain mkdir, so a leftover folder with the pair's name stops the run.
    if (mkdir(scratch.c_str(), 0777) != 0)
      work_.fail(scratch, "cannot create the folder: " + systemError());
    const std::string output = scratch + "/hits.tsv";
    // One command for blastp and DIAMOND, two in order for mmseqs; run stops the run on any
    // failure that is not retried.
    for (const VecStr& command : searchCommands(program_, settings_, files_[pair.query],
                                                files_[pair.target], output, scratch))
      run(command, pair, finishedBefore);
    std::string problem;
    // keepSearch turns the program output into the kept file and its record; a problem stops the
    // run before the scratch folder is removed.
    const std::size_t hits = keepSearch(output, proteomes_[pair.query], proteomes_[pair.target],
                                        pair.kept, pair.record, pair.recipe, problem);
    if (!problem.empty()) failRun("Error: search " + pair.name + ": " + problem + "\n");
    std::error_code ignored;
    // A scratch folder that cannot be removed does not stop the run.
    std::filesystem::remove_all(scratch, ignored);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    writeErr("search " + pair.name + ": " + withThousands(hits) + (hits == 1 ? " hit" : " hits") +
             " in " + secondsText(seconds) + "\n");
  }

  // Removes the working folder along with every species' FASTA and database.
  void finish() { work_.remove(); }

 private:
  // The species' sequences written for the program and, when `database`, its database built.
  void prepareSpecies(std::size_t s, bool database, const SearchPair& pair,
                      std::size_t finishedBefore) {
    // With three species, species 0 takes part in 0-0, 0-1 and 0-2, but its FASTA is written only
    // on the first.
    if (!fastaDone_[s]) {
      writeFasta(s);
      fastaDone_[s] = true;
    }
    if (database && !databaseDone_[s]) {
      run(databaseCommand(program_, settings_, files_[s]), pair, finishedBefore);
      databaseDone_[s] = true;
    }
  }

  // The proteins numbered from 0, one line per sequence: the program's output names them by
  // number, whatever their identifiers look like.
  void writeFasta(std::size_t s) {
    const Proteome& p = proteomes_[s];
    TextSink out(files_[s].fasta);
    for (std::size_t k = 0; k < p.proteins.size(); ++k) {
      std::string& text = out.text();
      text += '>';
      text += std::to_string(k);
      text += '\n';
      // Takes the range [sequenceStart[k], sequenceStart[k + 1]), so sequenceStart needs one entry
      // more than there are proteins; each sequence goes on a single line, however long.
      text.append(p.sequences, p.sequenceStart[k], p.sequenceStart[k + 1] - p.sequenceStart[k]);
      text += '\n';
      out.lineDone();
    }
    // A write or close error is reported with errno.
    if (!out.close())
      work_.fail(files_[s].fasta, "cannot write the sequences for the search: " + systemError());
  }

  void run(const VecStr& command, const SearchPair& pair, std::size_t finishedBefore) {
    std::string shown = "$";
    for (const std::string& a : command) shown += " " + a;
    shown += "\n";
    for (int attempt = 1;; ++attempt) {
      // The offset is taken before the "$ ..." line is logged, so lastLines(start + shown.size())
      // covers only what this attempt's program wrote.
      const off_t start = lseek(log_, 0, SEEK_END);
      logLine(shown);
      const auto began = std::chrono::steady_clock::now();
      const ChildOutcome outcome = runProgram(command, log_, log_);
      // The tail is read before the "# ... after" line is logged, so that line is never among the
      // lines shown.
      const std::string tail =
          outcome.succeeded() ? "" : lastLines(start + static_cast<off_t>(shown.size()));
      char took[64];
      std::snprintf(
          took, sizeof took, "%.3f s",
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
      logLine("# " + outcomeText(outcome) + " after " + took + "\n");
      if (outcome.succeeded()) return;
      // Retries only while attempt < 3, so a third crash, like any other failure, falls through to
      // the error.
      if (attempt < kBlastAttempts && crashesNowAndThen(command, outcome)) {
        logLine(kRunAgain);
        continue;
      }
      // Picks the wording that joins the program name to outcomeText: " was " after a signal, "
      // ended with " after an exit, otherwise a single space.
      const char* ended = outcome.signal != 0 ? " was " : outcome.exited ? " ended with " : " ";
      std::string message = "Error: search " + pair.name + ": " + command[0] + ended +
                            outcomeText(outcome) + "; its last lines (all in " + keptDir_ + "/" +
                            kLogName + "):\n" + tail;
      // runSearches counts reused pairs too, so this is the number of pairs before this one in
      // pair order.
      message += std::to_string(finishedBefore) + (finishedBefore == 1 ? " search" : " searches") +
                 " finished before stay kept in " + keptDir_ + "\n";
      failRun(message);
    }
  }

  // BLAST+'s blastp with -mt_mode 1 (threads over the queries, many times faster on one
  // database than its other way) now and then ends by a segmentation fault (seen with 2.12.0,
  // about once in 200 runs) on inputs it searches well the next time.
  bool crashesNowAndThen(const VecStr& command, const ChildOutcome& outcome) const {
    // Matches only the main program and never makeblastdb, which is a different path, and only a
    // SIGSEGV.
    return program_.tool == SearchTool::Blastp && command[0] == program_.program &&
           outcome.signal == SIGSEGV;
  }

  // The log only informs: a search goes on without it.
  void logLine(const std::string& line) const {
    if (write(log_, line.data(), line.size()) < 0) return;
  }

  // The last few non-blank lines the log holds from `from` on, each indented.
  std::string lastLines(off_t from) const {
    // Reads at most kTailBytes and never before from: with from 100 and end 70,000, begin is
    // max(100, 70,000 − 65,536) = 4,464.
    const off_t end = lseek(log_, 0, SEEK_END);
    if (end <= from) return "    (nothing)\n";
    const off_t begin = std::max<off_t>(from, end - static_cast<off_t>(kTailBytes));
    std::string tail(static_cast<std::size_t>(end - begin), '\0');
    // pread leaves the file offset untouched; a failed read leaves tail empty, which yields
    // "(nothing)".
    const ssize_t got = pread(log_, &tail[0], tail.size(), begin);
    tail.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < tail.size()) {
      std::size_t nl = tail.find_first_of("\r\n", pos);
      if (nl == std::string::npos) nl = tail.size();
      // Splits on \r or \n and drops pieces that are empty or hold only spaces and tabs, so "\r\n"
      // leaves no empty line; when begin falls inside a line, the first piece is that line's end.
      if (tail.find_first_not_of(" \t", pos) < nl) lines.push_back(tail.substr(pos, nl - pos));
      pos = nl + 1;
    }
    std::string s;
    const std::size_t first = lines.size() > kShownLines ? lines.size() - kShownLines : 0;
    for (std::size_t k = first; k < lines.size(); ++k) s += "    " + lines[k] + "\n";
    return s.empty() ? "    (nothing)\n" : s;
  }

  const std::string outDir_, keptDir_;
  const std::vector<Proteome>& proteomes_;
  const SearchProgram& program_;
  const SearchSettings& settings_;
  WorkFolder work_;
  std::vector<SpeciesFiles> files_;
  std::vector<bool> fastaDone_, databaseDone_;
  int log_ = -1;
};

// Makes `folder` when it is missing; stops the run when it cannot.
void makeFolder(const std::string& folder) {
  // An existing folder is accepted and reused.
  if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return;
  failInput(folder, "cannot create the folder: " + systemError());
}

}  // namespace

VecStr runSearches(const std::string& outDir, const std::vector<Proteome>& proteomes,
                   const SearchProgram& program, const SearchSettings& settings) {
  makeFolder(outDir);
  const std::string keptDir = outDir + "/" + kKeptSearchFolder;
  makeFolder(keptDir);
  std::vector<SearchPair> pairs;
  std::size_t toRun = 0;
  // For species A, B, C the pairs run A-A, A-B, A-C, B-B, B-C, C-C: n(n+1)/2 of them.
  for (std::size_t x = 0; x < proteomes.size(); ++x)
    for (std::size_t y = x; y < proteomes.size(); ++y) {
      SearchPair p{
          x, y, proteomes[x].species + "-" + proteomes[y].species, "", "", "", KeptSearch::Missing};
      p.kept = keptDir + "/" + p.name + ".tsv.gz";
      p.record = keptDir + "/" + p.name + ".record";
      // The recipe is built from both proteomes, the tool name, the program's version line and the
      // settings text, so a change in any of them can make a kept search unusable.
      p.recipe = recipeText(SearchRecipe{&proteomes[x], &proteomes[y], searchToolName(program.tool),
                                         program.version, searchSettingsText(settings)});
      p.state = checkKeptSearch(p.kept, p.record, p.recipe);
      toRun += p.state != KeptSearch::Usable;
      pairs.push_back(std::move(p));
    }

  Searcher searcher(outDir, proteomes, program, settings);
  // When every pair is reused, no working folder is made and the log of the last run that searched
  // is left as it was.
  if (toRun > 0) searcher.start();
  VecStr kept;
  std::size_t finished = 0;
  for (SearchPair& p : pairs) {
    if (p.state == KeptSearch::Usable)
      writeErr("search " + p.name + ": reused\n");
    else
      searcher.search(p, finished);
    // Reused pairs count as finished too.
    ++finished;
    // Every pair's kept file is returned, reused or searched, in pair order.
    kept.push_back(p.kept);
  }
  if (toRun > 0) searcher.finish();
  return kept;
}
