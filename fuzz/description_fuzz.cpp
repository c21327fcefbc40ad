// The data-description reader on arbitrary bytes, names-only, over a tiny data folder made
// once: descriptions that name it lead on to its network and similarity files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/types.h"
#include "fuzz_support.h"
#include "input/data_description.h"
#include "input/node_registry.h"

namespace {
void put(const std::string& path, const char* text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

// Makes ./fz/ with species A and B (relative, so short descriptions reach it).
void makeDataFolder() {
  mkdir("fz", 0755);
  put("fz/A.tab", "INTERACTOR_A INTERACTOR_B\na1 a2\n");
  put("fz/B.tab", "INTERACTOR_A INTERACTOR_B CONF_VAL\nb1 b2 0.5\n");
  put("fz/A-B.evals", "a1 b1 5\na2 b2 3\n");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool made = (makeDataFolder(), true);
  (void)made;
  const std::string& file = inputFile(data, size);
  VecStr spList;
  NodeRegistry nodes;
  try {
    grabSequenceData(file, spList, nodes);
  } catch (const ReaderStopped&) {
  }
  return 0;
}
