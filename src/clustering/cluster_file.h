// The cluster file: one line per written cluster, each identifier followed by one space.
#pragma once

#include <cstdio>
#include <string>

#include "common/types.h"

// An open cluster file. Opened once per clustering run, closed by the driver at its end.
struct ClusterFile {
  std::string name;
  std::FILE* out = nullptr;
};

// Creates or truncates `name` for writing. Stops the run with "Error opening file: <name>"
// when that is impossible.
void open_cluster_file(const std::string& name, ClusterFile& file);

// Writes `text`, whole cluster lines already formed, to the file.
void write_cluster_text(ClusterFile& file, const std::string& text);

// Writes `ids` as one whole line; an empty list writes nothing.
void write_cluster_line(ClusterFile& file, const VecStr& ids);

// Closes the file. Stops the run with a message naming the file when its content could not be
// written completely, so a cut-off cluster file never passes for a finished one.
void close_cluster_file(ClusterFile& file);
