// Times the match-score stages on a data set: wall time, processor time of the whole process
// (all threads) and peak resident memory of each stage, written to standard error as
// "BENCH <stage> wall <s> cpu <s> rss <MiB> peak <MiB>". Run it where Temp/ exists (or not,
// to leave the Temp files out) with standard output sent to /dev/null:
//
//   matchscore_bench DATA.IN [--threads T] [--K K] [--alpha A] [--maxveclen N]
//                    [--ablation] [--out FILE] [--rounds R]
//   matchscore_bench DATA.IN --file-only SCOREFILE [--threads T] [--out FILE] [--rounds R]
//
// The match-score file is written and read by the program's writer and reader ("new") and by
// the plain single-threaded ones of score_file_reference ("old"), side by side, R rounds of
// old then new; the run stops with status 1 when their bytes or tables differ. The old writer
// writes FILE.old. Each write makes a new file; a last one writes over the program's own.
// --file-only loads the identifiers only, then runs each stage in a child process: reads SCOREFILE
// (which must be readable by both readers), writes it back to FILE (which must equal SCOREFILE when
// the program wrote SCOREFILE), and reads FILE again. Peak memory per score is the peak resident
// size of the process during a read, divided by the scores read (after a computation, the computed
// table is part of it).
//
// --ablation runs the iteration a second time with the all-sparse iterate and reports the
// ratio of the two iteration times and the largest relative difference of the scores.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "bench_args.h"
#include "bench_support.h"
#include "common/pair_table.h"
#include "common/types.h"
#include "driver/run_stages.h"
#include "matchscore/engine/pair_iteration.h"
#include "matchscore/scorefile/match_score_reader.h"
#include "matchscore/scorefile/match_score_writer.h"
#include "score_file_reference.h"

namespace {
// Lets the system write out the files of earlier stages first: its writeback threads would
// otherwise take processor time from the stage measured.
void settle() { sync(); }

[[noreturn]] void stop(const std::string& what) {
  std::fprintf(stderr, "bench MISMATCH %s\n", what.c_str());
  std::exit(1);
}

// FNV-1a over the entries and rows, to compare tables without holding two at once.
std::uint64_t tableHash(const PairTable& t) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (const PairEntry& e : t.entries) {
    mix(&e.first, sizeof e.first);
    mix(&e.second, sizeof e.second);
    mix(&e.value, sizeof e.value);
  }
  mix(t.rowStart.data(), t.rowStart.size() * sizeof(std::size_t));
  return h;
}

bool sameBytes(const std::string& a, const std::string& b) {
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (same) {
    const std::size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    const std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    same = na == nb && std::memcmp(ba.data(), bb.data(), na) == 0;
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// Runs a stage and returns what it reports (a table's hash). With `isolated`, it runs in a
// child process that starts from the parent's memory, so a stage's peak is its own (an earlier
// stage's freed memory stays counted in the resident size of the process that freed it) and no
// stage finds the heap another left. The parent must not have started OpenMP threads, which a
// child cannot use.
std::uint64_t runStage(bool isolated, const std::function<std::uint64_t()>& stage) {
  if (!isolated) return stage();
  int link[2];
  if (pipe(link) != 0) stop("no pipe");
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    close(link[0]);
    const std::uint64_t value = stage();
    const bool sent = write(link[1], &value, sizeof value) == sizeof value;
    _exit(sent ? 0 : 1);
  }
  close(link[1]);
  std::uint64_t value = 0;
  const bool got = read(link[0], &value, sizeof value) == sizeof value;
  close(link[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) stop("a stage failed");
  return value;
}

std::uint64_t oldRead(const std::string& file, const VecStr& idList, const StrHash2Int& id2idx) {
  settle();
  const StageClock sClock = startStage(true);
  PairTable t;
  if (!referenceReadScores(file, id2idx, static_cast<int>(idList.size()), t))
    stop("old reader refused " + file);
  const StageFigures s = endStage("file-read old", sClock);
  std::fprintf(stderr, "bench read old %zu scores, peak %.1f bytes per score\n", t.entries.size(),
               s.peakMiB * 1048576.0 / static_cast<double>(t.entries.size()));
  return tableHash(t);
}

std::uint64_t newRead(const char* name, const std::string& file, const VecStr& idList,
                      int threads) {
  settle();
  const StageClock sClock = startStage(true);
  PairTable t;
  readMatchScoreFile(file, idList, threads, t);
  const StageFigures s = endStage(name, sClock);
  std::fprintf(stderr, "bench read new %zu scores, peak %.1f bytes per score\n", t.entries.size(),
               s.peakMiB * 1048576.0 / static_cast<double>(t.entries.size()));
  return tableHash(t);
}

// Reads `file` with the old and the new reader, R rounds, and checks that both give the same
// table; returns its hash.
std::uint64_t readBoth(const std::string& file, const VecStr& idList, const StrHash2Int& id2idx,
                       int threads, int rounds, bool isolated) {
  std::uint64_t hash = 0;
  for (int r = 0; r < rounds; ++r) {
    const std::uint64_t oldHash = runStage(isolated, [&] { return oldRead(file, idList, id2idx); });
    hash = runStage(isolated, [&] { return newRead("file-read new", file, idList, threads); });
    if (hash != oldHash) stop("tables read from " + file);
  }
  return hash;
}

// Writes the table with the old writer to out.old and the new one to out, R rounds, and checks
// that the bytes agree. The table is `table`, or else read (untimed) from `source`.
void writeBoth(const PairTable* table, const std::string& source, const VecStr& idList,
               const std::string& out, int threads, int rounds, bool isolated) {
  // Each writer makes a new file; the last stage writes over the file the one before made,
  // which costs more: the file system writes the new file's data out before it replaces
  // the old one.
  auto write = [&](bool old, bool replacing) -> std::uint64_t {
    PairTable read;
    if (!table) readMatchScoreFile(source, idList, threads, read);
    const PairTable& t = table ? *table : read;
    const std::string target = old ? out + ".old" : out;
    if (!replacing) std::remove(target.c_str());
    settle();
    const StageClock sClock = startStage(true);
    if (!old)
      writeOutScores(t, idList, target, threads);
    else if (!referenceWriteScores(t, idList, target))
      stop("old writer failed");
    endStage(old         ? "file-write old"
             : replacing ? "file-write new, replacing"
                         : "file-write new",
             sClock);
    return 0;
  };
  for (int r = 0; r < rounds; ++r) {
    runStage(isolated, [&] { return write(true, false); });
    runStage(isolated, [&] { return write(false, false); });
  }
  runStage(isolated, [&] { return write(false, true); });
  if (!sameBytes(out, out + ".old")) stop("bytes of " + out + " and " + out + ".old");
  std::fprintf(stderr, "bench written files equal\n");
}

// The file stages alone on an existing score file, each in its own process.
int fileOnly(const std::string& desc, const std::string& scoreFile, const std::string& out,
             int threads, int rounds) {
  RunState run;
  run.options.descFile = desc;
  run.options.scoreFile = scoreFile;
  const StageClock namesClock = startStage(true);
  loadData(run);
  indexData(run);
  run.nodes = NodeRegistry();
  endStage("names", namesClock);
  const VecStr& idList = run.idList;
  const StrHash2Int& id2idx = run.id2idx;
  {
    const StageClock warmClock = startStage(true);  // both readers then find the file in memory
    if (!sameBytes(scoreFile, scoreFile)) stop("cannot read " + scoreFile);
    endStage("page cache", warmClock);
  }
  const std::uint64_t hash = readBoth(scoreFile, idList, id2idx, threads, rounds, true);
  writeBoth(nullptr, scoreFile, idList, out, threads, rounds, true);
  std::fprintf(stderr, "bench written file %s %s\n",
               sameBytes(out, scoreFile) ? "equals" : "DIFFERS FROM", scoreFile.c_str());
  const std::uint64_t again =
      runStage(true, [&] { return newRead("file-read again", out, idList, threads); });
  if (again != hash) stop("table read back from " + out);
  std::fprintf(stderr, "bench read back the same table\n");
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const BenchArgs args = parseBenchArgs(
      argc, argv,
      "usage: matchscore_bench DATA.IN [--threads T] [--K K] [--alpha A] [--maxveclen N] "
      "[--ablation] [--out FILE] [--rounds R]\n"
      "       matchscore_bench DATA.IN --file-only SCOREFILE [--threads T] [--out FILE] "
      "[--rounds R]\n",
      1, 1, {"--threads", "--K", "--alpha", "--maxveclen", "--out", "--file-only", "--rounds"},
      {"--ablation"});
  const std::string desc = args.positional[0];
  // The program's defaults.
  const int threads = args.integer("--threads", 4), K = args.integer("--K", 20);
  const int maxveclen = args.integer("--maxveclen", -1);
  const double alpha = args.real("--alpha", 0.9);
  const bool ablation = args.has("--ablation");
  const std::string out = args.text("--out", "bench_match-score.txt");
  const std::string scoreFile = args.text("--file-only", "");
  const int rounds = std::max(1, args.integer("--rounds", 1));
  if (!scoreFile.empty()) return fileOnly(desc, scoreFile, out, threads, rounds);
  std::fprintf(stderr, "bench settings threads %d K %d alpha %g maxveclen %d\n", threads, K, alpha,
               maxveclen);

  RunState run;
  RunOptions& o = run.options;
  o.descFile = desc;
  o.K = K;
  o.alpha = alpha;
  o.maxveclen = maxveclen;
  o.threadCount = threads;
  const StageClock loadingClock = startStage(true);
  loadData(run);
  indexData(run);
  endStage("loading", loadingClock);

  const StageClock workClock = startStage(true);
  buildWork(run);
  endStage("worklist+temp", workClock);

  const StageClock priorClock = startStage(true);
  normalizeSimilarities(run);
  endStage("prior", priorClock);

  const StageClock iterationClock = startStage(true);
  computeScores(run);
  const StageFigures iteration = endStage("iteration", iterationClock);
  const PairTable& matchScores = run.matchScores;
  const VecStr& idList = run.idList;
  const StrHash2Int& id2idx = run.id2idx;
  std::fprintf(stderr, "bench scores %zu entries, %zu bytes each in the table\n",
               matchScores.entries.size(), sizeof(PairEntry));

  writeBoth(&matchScores, out, idList, out, threads, rounds, false);
  readBoth(out, idList, id2idx, threads, rounds, false);

  if (ablation) {
    const StageClock sparseClock = startStage(true);
    PairTable sparseScores;
    IterationSettings settings = iterationSettings(run);
    settings.form = IterateForm::allSparse;
    computeMatchScores(settings, run.spList, idList, run.workList, run.blastscoreList,
                       sparseScores);
    const StageFigures sparse = endStage("all-sparse", sparseClock);
    double worst = 0;
    bool sameKeys = sparseScores.entries.size() == matchScores.entries.size();
    for (std::size_t k = 0; sameKeys && k < matchScores.entries.size(); ++k) {
      const PairEntry &a = matchScores.entries[k], &b = sparseScores.entries[k];
      if (a.first != b.first || a.second != b.second)
        sameKeys = false;
      else
        worst = std::max(worst, std::fabs(a.value - b.value) / std::fabs(b.value));
    }
    std::fprintf(stderr,
                 "bench ablation all-sparse/dense-switch wall %.2f cpu %.2f; same keys %s, "
                 "largest relative difference %.3g\n",
                 sparse.wall / iteration.wall, sparse.cpu / iteration.cpu, sameKeys ? "yes" : "no",
                 worst);
  }
  return 0;
}
