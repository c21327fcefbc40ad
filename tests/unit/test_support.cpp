/*
 * Implements the test helpers: scratch directories and files, gzip data made with zlib, whole-file
 * reads, and compact text forms of lists, directory listings, stars and pair tables that tests
 * compare as strings.
 */
#include "test_support.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

std::string scratchDir() {
  // A new directory every time: a name made of the process number could meet a directory
  // left by an earlier run whose process had the same number.
  std::string pattern = testing::TempDir() + "tandrel_XXXXXX";
  // On failure the test is marked failed and the pattern is returned as it was.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a scratch directory";
  return pattern;
}

std::string writeFile(const std::string& dir, const std::string& name, const std::string& content) {
  const std::string path = dir + "/" + name;
  // Binary mode keeps carriage returns and gzip bytes exactly as given.
  std::ofstream out(path, std::ios::binary);
  out << content;
  return path;
}

std::string gzipped(const std::string& text, int level) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer around the deflate
  // data.
  if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    ADD_FAILURE() << "deflateInit2";
  // deflateBound sizes the output for the worst case, so a single deflate call with Z_FINISH can
  // complete the stream.
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) ADD_FAILURE() << "deflate";
  // Trim to the bytes actually written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string joined(const VecStr& items) {
  std::string s;
  for (const auto& x : items) s += x + ",";
  return s;
}

Star makeStar(const std::string& center, int nOther, const std::vector<VecStr>& branches,
              double weight) {
  Star s;
  s.weight = weight;
  s.center = center;
  // Every slot starts empty, so a branch shorter than kSlotsPerBranch leaves its remaining slots
  // as empty strings.
  s.leaves.assign(static_cast<std::size_t>(nOther * kSlotsPerBranch), std::string());
  for (std::size_t b = 0; b < branches.size(); ++b)
    for (std::size_t k = 0; k < branches[b].size(); ++k)
      s.leaves.at(b * kSlotsPerBranch + k) = branches[b][k];  // a table too wide fails here
  return s;
}

std::string filesIn(const std::string& dir) {
  std::vector<std::string> names;
  // A directory that cannot be opened lists as the empty string.
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += n + " ";
  return all;
}

std::string describeTable(const PairTable& table) {
  std::string s;
  char buf[64];
  for (const PairEntry& e : table.entries) {
    // %a writes the exact binary value in hexadecimal, so values that differ only in their last
    // bits still compare unequal.
    std::snprintf(buf, sizeof buf, "%d,%d=%a;", e.first, e.second, e.value);
    s += buf;
  }
  s += " rows";
  for (std::size_t r : table.rowStart) s += " " + std::to_string(r);
  return s;
}
