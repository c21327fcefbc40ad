// The similarity reader on arbitrary bytes, both in full and names-only.
#include <cstddef>
#include <cstdint>

#include "common/pair_table.h"
#include "fuzz_support.h"
#include "input/node_registry.h"
#include "input/similarity_reader.h"

// Runs the reader twice: once between species A and B into a score table, finalized for the
// registered node count, then with A on both sides and no table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = inputFile(data, size);
  try {
    NodeRegistry nodes;
    PairTable scores;
    readBlastScoresFile(file, "A", "B", nodes, scores);
    finalizePairs(scores, static_cast<int>(nodes.idList.size()));
  } catch (const ReaderStopped&) {
  }
  try {
    NodeRegistry nodes;
    readBlastScoresFile(file, "A", "A", nodes);
  } catch (const ReaderStopped&) {
  }
  return 0;
}
