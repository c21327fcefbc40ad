// loading_bench DATA.IN [THREADS]: times full loading and indexing of one network family, the way
// the driver runs them, on THREADS threads (default 2). Standard output (the loaders' progress
// lines) is sent to /dev/null. The last line is a checksum of what loading and indexing give
// (identifiers, species, similarity and interaction tables), to compare two builds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "bench_args.h"
#include "bench_support.h"
#include "driver/run_stages.h"

namespace {
// FNV-1a over bytes.
struct Checksum {
  std::uint64_t h = 14695981039346656037ull;
  void add(const void* data, std::size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  void add(const PairTable& t) {
    for (const PairEntry& e : t.entries) {
      add(&e.first, sizeof e.first);
      add(&e.second, sizeof e.second);
      add(&e.value, sizeof e.value);
    }
    for (std::size_t r : t.rowStart) add(&r, sizeof r);
  }
};
}  // namespace

int main(int argc, char** argv) {
  const BenchArgs args =
      parseBenchArgs(argc, argv, "usage: loading_bench DATA.IN [THREADS]\n", 1, 2);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  RunState state;
  state.options.descFile = args.positional[0];
  state.options.threadCount = args.integerAt(1, 2);
  StageClock c = startStage();
  loadData(state);
  endStage("loading", c);

  c = startStage();
  indexData(state);
  endStage("indexing", c);
  std::cerr << "species " << state.spList.size() << ", identifiers " << state.idList.size()
            << ", similarity pairs " << state.blastScores.entries.size() << ", interactions "
            << state.intxns.entries.size() << "\n";
  Checksum sum;
  for (const std::string& id : state.idList) sum.add(id.c_str(), id.size() + 1);
  for (int sp : state.idx2sp) sum.add(&sp, sizeof sp);
  sum.add(state.blastScores);
  sum.add(state.intxns);
  std::fprintf(stderr, "checksum %016llx\n", static_cast<unsigned long long>(sum.h));
  return 0;
}
