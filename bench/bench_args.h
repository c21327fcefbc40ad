// The command line of a benchmark program: positional arguments, then options "--name VALUE"
// and switches "--name" in any order among them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

struct BenchArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // by option name, "--" included
  std::set<std::string> switches;

  bool has(const std::string& name) const { return switches.count(name) > 0; }
  // The option's value read as a number (std::atoi, std::atof), or `fallback` when not given.
  int integer(const std::string& name, int fallback) const;
  double real(const std::string& name, double fallback) const;
  std::string text(const std::string& name, const std::string& fallback) const;
  // Positional argument i, or `fallback` when there are fewer.
  int integerAt(std::size_t i, int fallback) const;
  std::string textAt(std::size_t i, const std::string& fallback) const;
};

// Reads argv[1..]: `options` take a value, `switchNames` stand alone. A word that begins with
// "--" and is neither, an option without its value, or fewer than `fewest` or more than `most`
// positional arguments print `usage` on standard error and end the program with status 1.
BenchArgs parseBenchArgs(int argc, char** argv, const char* usage, std::size_t fewest,
                         std::size_t most, std::initializer_list<const char*> options = {},
                         std::initializer_list<const char*> switchNames = {});
