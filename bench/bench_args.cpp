/*
 * Splits argv into positional words, option values and switches in one left-to-right pass, stops
 * the program on any word it cannot place, and then serves typed lookups with fallbacks from the
 * stored strings.
 */
#include "bench_args.h"

#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void usageStop(const char* usage) {
  std::fprintf(stderr, "%s", usage);
  std::exit(1);
}

bool among(const std::string& word, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (word == n) return true;
  return false;
}
}  // namespace

int BenchArgs::integer(const std::string& name, int fallback) const {
  const auto it = values.find(name);
  // A given value that is not a number reads as 0.
  return it == values.end() ? fallback : std::atoi(it->second.c_str());
}

double BenchArgs::real(const std::string& name, double fallback) const {
  const auto it = values.find(name);
  return it == values.end() ? fallback : std::atof(it->second.c_str());
}

std::string BenchArgs::text(const std::string& name, const std::string& fallback) const {
  const auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

int BenchArgs::integerAt(std::size_t i, int fallback) const {
  return i < positional.size() ? std::atoi(positional[i].c_str()) : fallback;
}

std::string BenchArgs::textAt(std::size_t i, const std::string& fallback) const {
  return i < positional.size() ? positional[i] : fallback;
}

BenchArgs parseBenchArgs(int argc, char** argv, const char* usage, std::size_t fewest,
                         std::size_t most, std::initializer_list<const char*> options,
                         std::initializer_list<const char*> switchNames) {
  BenchArgs args;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Only a leading "--" marks an option, so "-x" or "-" alone are kept as positional words.
    if (word.compare(0, 2, "--") != 0) {
      args.positional.push_back(word);
    } else if (among(word, switchNames)) {
      args.switches.insert(word);
    } else if (among(word, options) && i + 1 < argc) {
      // The value is taken as is, even when it begins with "--", and a repeated option keeps its
      // last value; e.g. "a --ranks 2,3 b" gives positional a and b and "--ranks" = "2,3".
      args.values[word] = argv[++i];
    } else {
      usageStop(usage);
    }
  }
  if (args.positional.size() < fewest || args.positional.size() > most) usageStop(usage);
  return args;
}
