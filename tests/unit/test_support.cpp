#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

std::string scratchDir() {
  // A new directory every time: a name made of the process number could meet a directory
  // left by an earlier run whose process had the same number.
  std::string pattern = testing::TempDir() + "tandrel_XXXXXX";
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a scratch directory";
  return pattern;
}

std::string writeFile(const std::string& dir, const std::string& name, const std::string& content) {
  const std::string path = dir + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << content;
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
