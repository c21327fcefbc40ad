/*
 * Wraps an OutputFile. Opening stops the run when the file cannot be opened, text passes through
 * unchanged, and closing commits once and stops the run, naming the file, when the commit reports
 * an incomplete write.
 */
#include "clustering/cluster_file.h"

#include "common/fail.h"

void open_cluster_file(const std::string& name, ClusterFile& file) {
  file.name = name;
  file.out = std::make_unique<OutputFile>(name);
  if (!file.out->isOpen()) failOpeningOutput(name);
}

void write_cluster_text(ClusterFile& file, const std::string& text) {
  file.out->write(text.data(), text.size());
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
  // A file never opened, or already closed, has no out, so a second close does nothing.
  if (!file.out) return;
  const bool complete = file.out->commit();
  file.out.reset();
  if (!complete) failInput(file.name, "the cluster file could not be written completely");
}
