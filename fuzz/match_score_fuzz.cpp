// The match-score file reader on arbitrary bytes, in small pieces so that lines cross them.
#include <cstddef>
#include <cstdint>

#include "common/pair_table.h"
#include "common/types.h"
#include "fuzz_support.h"
#include "matchscore/scorefile/match_score_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const VecStr ids = {"a1", "a2", "b1", "b2", "c1"};
  const std::string& file = inputFile(data, size);
  try {
    PairTable scores;
    readMatchScoreFile(file, ids, 1, scores, 64);
  } catch (const ReaderStopped&) {
  }
  return 0;
}
