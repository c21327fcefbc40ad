#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

std::string scratchDir() {
  static std::atomic<int> counter{0};
  std::string dir = testing::TempDir() + "tandrel_" + std::to_string(getpid()) + "_" +
                    std::to_string(counter++);
  mkdir(dir.c_str(), 0755);
  return dir;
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
