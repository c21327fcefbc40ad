// The cluster file: one line per written cluster, each identifier followed by one space.
#pragma once

#include <memory>
#include <string>

#include "common/output_file.h"
#include "common/types.h"

// An open cluster file. Opened once per clustering run, closed by the driver at its end; it
// takes its name only when closed complete (see output_file.h).
struct ClusterFile {
  std::string name;
  std::unique_ptr<OutputFile> out;
};

// Starts writing `name`. Stops the run with "Error opening file: <name>" when that is
// impossible.
void open_cluster_file(const std::string& name, ClusterFile& file);

// Writes `text`, whole cluster lines already formed, to the file.
void write_cluster_text(ClusterFile& file, const std::string& text);

// Writes `ids` as one whole line; an empty list writes nothing.
void write_cluster_line(ClusterFile& file, const VecStr& ids);

// Closes the file and gives it its name. Stops the run with a message naming the file when
// its content could not be written completely; no cut-off cluster file then carries the name.
void close_cluster_file(ClusterFile& file);
