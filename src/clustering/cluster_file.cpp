#include "clustering/cluster_file.h"

#include "common/fail.h"

namespace {
constexpr const char* kOpenFailed = "Error opening file: ";
}  // namespace

void open_cluster_file(const std::string& name, ClusterFile& file) {
  file.name = name;
  file.out = std::fopen(name.c_str(), "w");
  if (!file.out) failRun(kOpenFailed + name + "\n");
}

std::string cluster_text(const VecStr& ids) {
  std::string text;
  for (const std::string& id : ids) {
    text += id;
    text += ' ';
  }
  return text;
}

void write_cluster_text(ClusterFile& file, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), file.out);
}

void end_cluster_line(ClusterFile& file) { std::fputc('\n', file.out); }

void write_cluster_line(ClusterFile& file, const VecStr& ids) {
  if (ids.empty()) return;
  write_cluster_text(file, cluster_text(ids));
  end_cluster_line(file);
}

void close_cluster_file(ClusterFile& file) {
  if (!file.out) return;
  const bool failed = std::ferror(file.out) != 0;
  const bool closed = std::fclose(file.out) == 0;
  file.out = nullptr;
  if (failed || !closed) failInput(file.name, "the cluster file could not be written completely");
}
