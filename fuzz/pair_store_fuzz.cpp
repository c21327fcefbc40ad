// The pair store's entry reader on arbitrary bytes. An input whose first byte is odd is the
// whole entry file; otherwise the rest follows a valid header for the inputs the reader
// expects, its score count set to fit the file's length, so that the keys, the scores and the
// checksum are what the fuzzer varies.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "matchscore/store/pair_store.h"

namespace {
PairInputs expected() {
  PairInputs in;
  in.species1 = "A";
  in.species2 = "B";
  in.nodes1 = 7;
  in.nodes2 = 5;
  in.network1 = PairDigest{1, 2};
  in.network2 = PairDigest{3, 4};
  in.prior = PairDigest{5, 6};
  in.K = 20;
  in.alpha = 0.9;
  return in;
}

// The header and names of an entry of these inputs (without scores and checksum).
std::string validHead(const PairInputs& inputs, const std::string& scratch) {
  TaskScores none;
  none.colStart.assign(inputs.nodes1 + 1, 0);
  const std::string file = scratch + ".pair";
  storePairEntry(file, inputs, none);
  std::string bytes(std::size_t{1} << 10, '\0');
  FILE* in = std::fopen(file.c_str(), "rb");
  bytes.resize(in ? std::fread(bytes.data(), 1, bytes.size(), in) : 0);
  if (in) std::fclose(in);
  std::remove(file.c_str());
  return bytes.substr(0, bytes.size() - sizeof(std::uint64_t));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PairInputs inputs = expected();
  static const std::string head = validHead(inputs, inputFile(data, 0));
  std::string bytes;
  if (size > 0 && (data[0] & 1)) {
    bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  } else {
    const std::string rest(reinterpret_cast<const char*>(data), size);
    bytes = head + rest.substr(size > 0 ? 1 : 0);
    const std::uint64_t count =
        bytes.size() >= head.size() + 8 ? (bytes.size() - head.size() - 8) / 12 : 0;
    std::memcpy(bytes.data() + 52, &count, sizeof count);  // the score count
  }
  const std::string& file =
      inputFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  TaskScores scores;
  std::string problem;
  try {
    loadPairEntry(file, inputs, scores, problem);
  } catch (const ReaderStopped&) {
  }
  return 0;
}
