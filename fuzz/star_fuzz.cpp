// The star-file reader on arbitrary bytes, then the identifier check against a small data
// set, as a --readstar run does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clustering/star.h"
#include "clustering/star_file.h"
#include "common/types.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const StrHash2Int id2idx = {{"a1", 0}, {"a2", 1}, {"b1", 2}, {"b2", 3}, {"c1", 4}};
  const std::string& file = inputFile(data, size);
  std::vector<Star> stars;
  VecInt ranks(5, 0);
  try {
    import_stars_and_ranks(stars, 2, ranks, file);
    check_star_identifiers(stars, id2idx, file);
  } catch (const ReaderStopped&) {
  }
  return 0;
}
