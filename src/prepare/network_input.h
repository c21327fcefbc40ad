// Reader of one species' interaction file, in either of the two formats users download: an
// edge list or a links file with a combined score. It keeps what tandrel's X.tab holds: the
// species' identifiers and each interaction once, without self-loops. An interaction counts
// once, in whichever direction and however often it is listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "prepare/prepare_options.h"

// One interaction: positions in SpeciesNetwork::ids, first < second.
struct NetworkEdge {
  std::uint32_t first;
  std::uint32_t second;
  double confidence;  // 1 when the file has none
};

struct SpeciesNetwork {
  std::string species;
  std::string file;
  NetworkFormat format = NetworkFormat::EdgeList;   // the one found (never Auto)
  bool weighted = false;                            // the file gives confidences
  std::unique_ptr<std::deque<std::string>> idText;  // the identifiers; ids point into it
  std::vector<std::string_view> ids;  // of the kept interactions: byte order, each once
  std::vector<std::size_t> idLine;    // the first line where ids[k] is in a kept interaction
  std::vector<NetworkEdge> edges;     // (first, second) order, each pair once
  std::size_t interactionLines = 0;   // lines holding an interaction
  std::size_t selfLoops = 0;          // proteins listed as interacting with themselves
  std::size_t repeated = 0;       // kept interactions listed more than once (best confidence kept)
  std::size_t belowMinScore = 0;  // links files: interactions no listing of which reaches it
};

// Reads `source.file` (a file or a pipe, gzip-compressed or not) as `format` (Auto: a links
// file when its first line is a links header "protein1 protein2 ... combined_score", otherwise
// an edge list) into `net`. Blank lines and lines starting with '#' are skipped. An edge list's
// first line is a header when it starts with "INTERACTOR_A INTERACTOR_B" or its third column is not
// a number; every other line holds two identifiers and, on every line or on none, a confidence in
// [0, 1]. A links file's lines have the header's column count and end with a score from 0 to 1000;
// links scoring below `minScore` are dropped and the confidence kept is score / 1000. Stops the
// run, naming the file and the line, on an unreadable file, a wrong column count, a score or
// confidence that is not a number or out of range, damaged compressed data, and when no interaction
// is left.
void readNetworkFile(const NetworkSource& source, NetworkFormat format, double minScore,
                     SpeciesNetwork& net);
