#include "clustering/cluster_file.h"

#include "common/fail.h"

namespace {
constexpr const char* kOpenFailed = "Error opening file: ";
}  // namespace

void open_cluster_file(const std::string& name, ClusterFile& file) {
  file.name = name;
  file.out = std::fopen(name.c_str(), "w");
  if (!file.out) failRun(kOpenFailed + name + "\n");
  beginOutput(name);
}

void write_cluster_text(ClusterFile& file, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), file.out);
}

void write_cluster_line(ClusterFile& file, const VecStr& ids) {
  if (ids.empty()) return;
  std::string text;
  for (const std::string& id : ids) {
    text += id;
    text += ' ';
  }
  text += '\n';
  write_cluster_text(file, text);
}

void close_cluster_file(ClusterFile& file) {
  if (!file.out) return;
  const bool failed = std::ferror(file.out) != 0;
  const bool closed = std::fclose(file.out) == 0;
  file.out = nullptr;
  endOutput(file.name);
  if (failed || !closed) failInput(file.name, "the cluster file could not be written completely");
}
