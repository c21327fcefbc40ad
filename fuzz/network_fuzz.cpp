// The network reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "common/pair_table.h"
#include "fuzz_support.h"
#include "input/network_reader.h"
#include "input/node_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = inputFile(data, size);
  NodeRegistry nodes;
  PairTable intxns;
  try {
    readIntxnFile(file, "A", nodes, intxns);
    // The table is finalized for as many nodes as the reader registered, so the finishing step
    // runs on every input the reader accepts.
    finalizePairs(intxns, static_cast<int>(nodes.idList.size()));
  } catch (const ReaderStopped&) {
  }
  return 0;
}
